# How the add-ons bind to the JavaScript runtime on Windows. Their Node-API
# imports name "node.exe" and are delay-loaded; the hook in
# src/addon/delay_load_hook_win32.cc points them at the host executable.
# Elsewhere the runtime's symbols resolve at load time and nothing here
# applies.
#
# Included before the add-on targets are made, because it also takes out
# what cmake-js would add on Windows (its own hook and node.lib): the
# module brings both itself.

if(NOT WIN32)
  function(irsdk_bind_to_runtime target)
  endfunction()
  return()
endif()

list(FILTER CMAKE_JS_SRC EXCLUDE REGEX "win_delay_load_hook")
set(CMAKE_JS_LIB "")

if(CMAKE_JS_NODELIB_DEF)
  set(IRSDK_NODE_API_DEF ${CMAKE_JS_NODELIB_DEF})
else()
  execute_process(
    COMMAND node -p "require('node-api-headers').def_paths.node_api_def"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE IRSDK_NODE_API_DEF OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

if(MSVC)
  # From-source builds on Windows: an ordinary import library for the
  # linker's own delay-load support.
  set(IRSDK_NODE_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/node.lib)
  add_custom_command(OUTPUT ${IRSDK_NODE_IMPORT_LIB}
    COMMAND ${CMAKE_AR} /nologo /def:${IRSDK_NODE_API_DEF}
            /out:${IRSDK_NODE_IMPORT_LIB}
            /machine:${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}
    DEPENDS ${IRSDK_NODE_API_DEF} VERBATIM)
  set(IRSDK_DELAY_LOAD_OPTIONS /DELAYLOAD:node.exe)
  set(IRSDK_DELAY_LOAD_LIBS delayimp)
else()
  # mingw-w64: dlltool makes a delay-import library directly; the helper
  # that binds it comes with mingw's runtime. The C++ runtime and
  # winpthread are linked in, so the DLL needs only system DLLs.
  set(IRSDK_NODE_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libnode_delay.a)
  add_custom_command(OUTPUT ${IRSDK_NODE_IMPORT_LIB}
    COMMAND ${CMAKE_DLLTOOL} -d ${IRSDK_NODE_API_DEF} -D node.exe
            -y ${IRSDK_NODE_IMPORT_LIB}
    DEPENDS ${IRSDK_NODE_API_DEF} VERBATIM)
  set(IRSDK_DELAY_LOAD_OPTIONS -static $<$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>>:-s>)
  set(IRSDK_DELAY_LOAD_LIBS "")
endif()
add_custom_target(irsdk_node_import DEPENDS ${IRSDK_NODE_IMPORT_LIB})

function(irsdk_bind_to_runtime target)
  target_sources(${target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/src/addon/delay_load_hook_win32.cc)
  add_dependencies(${target} irsdk_node_import)
  target_link_libraries(${target} PRIVATE
    ${IRSDK_NODE_IMPORT_LIB} ${IRSDK_DELAY_LOAD_LIBS})
  target_link_options(${target} PRIVATE ${IRSDK_DELAY_LOAD_OPTIONS})
endfunction()

# The hook's own test, built on request only (the Windows leg runs it).
# A packed copy of the package has no test/ folder.
set(IRSDK_HOOK_TEST ${CMAKE_CURRENT_SOURCE_DIR}/test/windows/delay_load_hook_test.cc)
if(EXISTS ${IRSDK_HOOK_TEST})
  add_executable(delay_load_hook_test EXCLUDE_FROM_ALL ${IRSDK_HOOK_TEST}
    ${CMAKE_CURRENT_SOURCE_DIR}/src/addon/delay_load_hook_win32.cc)
  target_compile_options(delay_load_hook_test PRIVATE ${IRSDK_WARNINGS})
  if(NOT MSVC)
    target_link_options(delay_load_hook_test PRIVATE -static)
  endif()
endif()

# A window that records the command broadcast, for the Windows leg.
set(IRSDK_BROADCAST_RECEIVER ${CMAKE_CURRENT_SOURCE_DIR}/test/windows/broadcast_receiver.cc)
if(EXISTS ${IRSDK_BROADCAST_RECEIVER})
  add_executable(broadcast_receiver EXCLUDE_FROM_ALL ${IRSDK_BROADCAST_RECEIVER})
  target_compile_options(broadcast_receiver PRIVATE ${IRSDK_WARNINGS})
  target_link_libraries(broadcast_receiver PRIVATE user32)
  if(NOT MSVC)
    target_link_options(broadcast_receiver PRIVATE -static)
  endif()
endif()
