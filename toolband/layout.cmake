# The layout document of the toolbar: the XML document utilities, the layout's rules and
# comparison, the loader that builds controls from it, the Customize dialog and its command.
# Included from the top-level CMakeLists.txt after the toolbar engine (toolband/CMakeLists.txt),
# whose controls the loader creates; the engine in turn registers ToolBand.ToolbarLayout, so the
# two static libraries link each other.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(LUMEXO_LAYOUT_DIR ${PROJECT_SOURCE_DIR}/toolband)

add_library(lumexo_toolband_layout STATIC
  ${LUMEXO_LAYOUT_DIR}/dlg_band_layout.cpp
  ${LUMEXO_LAYOUT_DIR}/layout_document.cpp
  ${LUMEXO_LAYOUT_DIR}/layout_loader.cpp
  ${LUMEXO_LAYOUT_DIR}/toolbar_layout_cmd.cpp
  ${LUMEXO_LAYOUT_DIR}/xml_document.cpp
)
target_include_directories(lumexo_toolband_layout PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumexo_toolband_layout
  PUBLIC lumexo_toolband lumexo_xml lumexo_ui lumexo_registry lumexo_base Qt6::Widgets
  PRIVATE lumexo_broker_client lumexo_system)

# The built-in layout as its own file, for tests and tools that embed it.
set(LUMEXO_LAYOUT_RESOURCE "${PROJECT_SOURCE_DIR}/resources/ToolBandLayout.xml"
    CACHE INTERNAL "The built-in toolband layout document")
