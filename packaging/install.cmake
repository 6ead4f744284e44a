# cmake --install: the program, its menu entry and its icon in the usual
# places under the prefix, where desktops look for them.
include(GNUInstallDirs)
if(TARGET zelvatro)
  install(TARGETS zelvatro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelvatro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/zelvatro.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
# The headless demo script, so the installed program can show itself.
install(FILES ${CMAKE_SOURCE_DIR}/frontends/common/demo.zvs
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zelvatro)
# The embedded fonts' terms travel with the program.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/font-notices.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
