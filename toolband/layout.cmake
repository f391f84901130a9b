# The layout document of the toolbar: the XML document utilities, the layout's rules and
# comparison, the loader that builds controls from it and the Customize dialog. Included from
# the top-level CMakeLists.txt after the toolbar engine (toolband/CMakeLists.txt).
set(LUMEXO_LAYOUT_DIR ${PROJECT_SOURCE_DIR}/toolband)

add_library(lumexo_toolband_layout STATIC
  ${LUMEXO_LAYOUT_DIR}/layout_document.cpp
  ${LUMEXO_LAYOUT_DIR}/xml_document.cpp
)
target_include_directories(lumexo_toolband_layout PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumexo_toolband_layout
  PUBLIC lumexo_xml lumexo_registry lumexo_base
  PRIVATE lumexo_broker_client lumexo_system)

# The built-in layout as its own file, for tests and tools that embed it.
set(LUMEXO_LAYOUT_RESOURCE "${PROJECT_SOURCE_DIR}/resources/ToolBandLayout.xml"
    CACHE INTERNAL "The built-in toolband layout document")
