# What `cmake --install` puts under the prefix: the toolkit (its public headers under
# include/medoffice, the static libraries ui, values and forms, a CMake package and a pkg-config
# file), the terminal backend (the library terminal, the one that links terminfo, and its own
# pkg-config file), the virtual backend for programmers who test their own screens (the library
# virtual_console and its own pkg-config file), the form-source compiler for programs that load
# forms from their TOML source or build them in code (the library form_source, on the TOML
# library, and its own pkg-config file), the programs medoffice, formtool and termcheck, the
# compiled forms under share/medoffice/forms, the man pages and the documents under
# share/doc/medoffice. The practice's own library (app), formtool's file plumbing (file_io) and
# the SVG writer stay in the build.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MEDOFFICE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/medoffice)

# The public headers, by folder; a program includes them as <medoffice/forms/form.h>. The others
# are the toolkit's inside and never installed: *_int.h, the allocator ui/mem.h and its test hook,
# the stored layout forms/form_layout.h, the type table forms/field_type.h, the additions' table
# forms/field_addition.h, the pictures values/picture.h, the typed-text reader
# forms/field_entry.h, the other parts of the entry loop (forms/date_entry.h, forms/pick_list.h,
# forms/value_entry.h, forms/message_line.h, forms/picture_entry.h, forms/field_rule.h,
# forms/calendar.h) and the compiler's parts
# form_source/source_*.h and form_lint.h: no public header includes them.
# examples/curses_beside.cpp includes exactly this list.
set(MEDOFFICE_PUBLIC_HEADERS
    ui/console.h ui/cp437.h ui/frame.h ui/keys.h ui/line_edit.h ui/listbox.h ui/menubar.h
    ui/msgbox.h ui/pulldown.h ui/terminal.h ui/text.h ui/virtual_console.h
    values/date.h values/display.h values/form_records.h values/logical.h values/validate.h
    forms/form.h forms/form_edit.h forms/form_file.h
    form_source/form_source.h form_source/form_build.h)
foreach(header ${MEDOFFICE_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/medoffice/${folder})
endforeach()

install(TARGETS ui values forms terminal virtual_console form_source EXPORT medofficeTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT medofficeTargets NAMESPACE medoffice:: DESTINATION ${MEDOFFICE_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/medofficeConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/medofficeConfig.cmake
                              INSTALL_DESTINATION ${MEDOFFICE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/medofficeConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/medofficeConfig.cmake
              ${PROJECT_BINARY_DIR}/medofficeConfigVersion.cmake
        DESTINATION ${MEDOFFICE_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that `cmake --install --prefix`
# to any folder gives a working file.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(MEDOFFICE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(MEDOFFICE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(MEDOFFICE_PC_PREFIX "\${pcfiledir}/${up}")
  set(MEDOFFICE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(MEDOFFICE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(MEDOFFICE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(MEDOFFICE_PC_EXTRA_LIBS "")
if(MEDOFFICE_SANITIZE)
  set(MEDOFFICE_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/medoffice.pc.in ${PROJECT_BINARY_DIR}/medoffice.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/medoffice-terminal.pc.in
               ${PROJECT_BINARY_DIR}/medoffice-terminal.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/medoffice-virtual-console.pc.in
               ${PROJECT_BINARY_DIR}/medoffice-virtual-console.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/medoffice-form-source.pc.in
               ${PROJECT_BINARY_DIR}/medoffice-form-source.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/medoffice.pc ${PROJECT_BINARY_DIR}/medoffice-terminal.pc
              ${PROJECT_BINARY_DIR}/medoffice-virtual-console.pc
              ${PROJECT_BINARY_DIR}/medoffice-form-source.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS medoffice medoffice-register formtool termcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MEDOFFICE_COMPILED_FORMS} DESTINATION ${CMAKE_INSTALL_DATADIR}/medoffice/forms)
install(FILES ${PROJECT_SOURCE_DIR}/man/medoffice.1 ${PROJECT_SOURCE_DIR}/man/formtool.1
              ${PROJECT_SOURCE_DIR}/man/termcheck.1 ${PROJECT_SOURCE_DIR}/man/medoffice-register.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/form-source.md
              ${PROJECT_SOURCE_DIR}/docs/form-entry.md ${PROJECT_SOURCE_DIR}/docs/architecture.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
