# cmake --install: the program, its menu entry, icon, metainfo, manual page,
# the patch files' MIME type and the package's documents in the usual places
# under the prefix, where desktops, software centres and man look for them.
include(GNUInstallDirs)
if(TARGET zelvatro)
  install(TARGETS zelvatro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
set(packaging ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${packaging}/zelvatro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/zelvatro.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${packaging}/org.zelvatro.zelvatro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/zelvatro-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zelvatro.xml)
# The headless demo script, so the installed program can show itself.
install(FILES ${CMAKE_SOURCE_DIR}/frontends/common/demo.zvs
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvatro)
# The embedded fonts' terms travel with the program, and the package's
# copyright file names them too; beside them the patch files' format.
install(FILES ${packaging}/font-notices.txt ${packaging}/copyright ${CMAKE_SOURCE_DIR}/docs/patch-format.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page (with the version) and the changelog, compressed as Debian
# wants them: the most, and without a time stamp, so builds are the same.
configure_file(${packaging}/zelvatro.1 ${CMAKE_BINARY_DIR}/packaging/zelvatro.1 @ONLY)
set(compressed "")
foreach(doc ${CMAKE_BINARY_DIR}/packaging/zelvatro.1 ${packaging}/changelog)
  get_filename_component(name ${doc} NAME)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out} COMMAND gzip -9 -n -c ${doc} > ${out} DEPENDS ${doc} VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/zelvatro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
