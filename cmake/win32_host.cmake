# The Windows side of XLCall32 (included from host/CMakeLists.txt): a DLL named exactly XLCall32.dll
# whose Excel4v sits at ordinal 3, and the by-ordinal import library that the add-in links with.
target_sources(XLCall32 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/xlcall32.def)
set_target_properties(XLCall32 PROPERTIES PREFIX "" OUTPUT_NAME XLCall32 SUFFIX ".dll")

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
endif()
set(excel4v_def ${CMAKE_SOURCE_DIR}/cmake/excel4v-by-ordinal.def)
set(excel4v_library ${CMAKE_BINARY_DIR}/libexcel4v_by_ordinal.a)
add_custom_command(
  OUTPUT ${excel4v_library}
  COMMAND ${CMAKE_DLLTOOL} -k -d ${excel4v_def} -l ${excel4v_library}
  DEPENDS ${excel4v_def}
  COMMENT "Import library of Excel4v by ordinal"
  VERBATIM)
add_custom_target(excel4v_import_library DEPENDS ${excel4v_library})
# Linked by every module that carries the add-in's objects.
add_library(Excel4vByOrdinal INTERFACE)
target_link_libraries(Excel4vByOrdinal INTERFACE ${excel4v_library})
add_dependencies(Excel4vByOrdinal excel4v_import_library)
