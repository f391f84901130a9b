# The product's side of the toolbar: the band object, the product context and the fifteen
# product commands, with the driver that test scripts use. Included from the top-level
# CMakeLists.txt after the toolbar engine and the layout document.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(LUMEXO_PRODUCT_DIR ${PROJECT_SOURCE_DIR}/toolband)

add_library(lumexo_toolband_product STATIC
  ${LUMEXO_PRODUCT_DIR}/context.cpp
  ${LUMEXO_PRODUCT_DIR}/hook.cpp
  ${LUMEXO_PRODUCT_DIR}/product_commands.cpp
  ${LUMEXO_PRODUCT_DIR}/tool_band_hook.cpp
  ${LUMEXO_PRODUCT_DIR}/toolbar_driver.cpp
  ${LUMEXO_PRODUCT_DIR}/web_browser_events.cpp
)
target_include_directories(lumexo_toolband_product PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumexo_toolband_product
  PUBLIC lumexo_toolband lumexo_toolband_layout lumexo_com lumexo_ui lumexo_registry lumexo_base
         lumexo_registry_notify Qt6::Widgets
  PRIVATE lumexo_broker_client lumexo_system lumexo_trace_log)
