# Included from the top level once mainwindow/ and windows/ exist.
file(GLOB APPSTARTUP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/startup/*.cpp ${CMAKE_CURRENT_LIST_DIR}/startup/*.h)
add_library(appstartup STATIC ${APPSTARTUP_SOURCES})
target_link_libraries(appstartup PUBLIC mainwindow windows updatewindow appcore)
add_executable(dictionary_app ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(dictionary_app PRIVATE appstartup)
set_target_properties(dictionary_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
