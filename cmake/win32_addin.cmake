# The real add-in (included from the top-level CMakeLists.txt): exactly kelvaro.xll, exporting the
# undecorated names of kelvaro.def, linked statically so that it imports only system DLLs and
# XLCall32.dll, and importing Excel4v by ordinal 3.
target_sources(kelvaro PRIVATE ${CMAKE_SOURCE_DIR}/kelvaro.def)
set_target_properties(kelvaro PROPERTIES PREFIX "" OUTPUT_NAME kelvaro SUFFIX ".xll")
# stdcall-fixup binds each plain name of the .def to its stdcall symbol (_RegMovAvg@8) silently.
target_link_options(kelvaro PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--enable-stdcall-fixup)
target_link_libraries(kelvaro PRIVATE Excel4vByOrdinal)
target_link_libraries(kelvaro_core PUBLIC Excel4vByOrdinal)

# The unit tests reach inside the add-in. Here they take its objects as a DLL of their own rather than
# linked into the program: the host then watches that DLL's imports exactly as it watches
# kelvaro.xll's, and never the calls that the program's own runtime makes.
add_library(kelvaro_internals SHARED $<TARGET_OBJECTS:kelvaro_core>)
set_target_properties(kelvaro_internals PROPERTIES PREFIX "" EXCLUDE_FROM_ALL ON)
target_link_options(kelvaro_internals PRIVATE -Wl,--export-all-symbols)
target_link_libraries(kelvaro_internals PRIVATE Excel4vByOrdinal)
