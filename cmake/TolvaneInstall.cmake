# Install layout: the game with its data directory beside it under lib/games/tolvane, a
# launcher in games/, and the icon, manual, menu entry, metainfo, man page and copyright where
# desktops and the game itself look for them. The package is built with the prefix /usr, so
# that the icon and the manual land on the paths the game prefers.
set(TOLVANE_LIB_DIR lib/games/tolvane)
set(TOLVANE_DOC_DIR share/doc/tolvane)

install(TARGETS tolvane RUNTIME DESTINATION ${TOLVANE_LIB_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${TOLVANE_LIB_DIR}/data
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "*.partial" EXCLUDE PATTERN "locale" EXCLUDE)
# The catalogues of the player's language, where gettext looks for an installed program's.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/locale/ DESTINATION share/locale
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The launcher is a relative link, so the game finds its data through /proc/self/exe.
install(CODE "
  set(games \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games\")
  file(MAKE_DIRECTORY \"\${games}\")
  file(CREATE_LINK ../${TOLVANE_LIB_DIR}/tolvane \"\${games}/tolvane\" SYMBOLIC)
  message(STATUS \"Installing: \${games}/tolvane\")")

install(FILES ${CMAKE_BINARY_DIR}/tolvane.xpm DESTINATION share/pixmaps)
install(FILES ${CMAKE_BINARY_DIR}/data/32_png DESTINATION share/icons/hicolor/32x32/apps RENAME tolvane.png)
install(FILES ${CMAKE_BINARY_DIR}/tolvane.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/org.example.tolvane.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/tolvane.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/manual.pdf ${CMAKE_SOURCE_DIR}/dist/copyright DESTINATION ${TOLVANE_DOC_DIR})
