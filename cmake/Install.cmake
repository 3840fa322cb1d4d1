# Installing the show as a Linux program, and the Debian package made from the same rules
# (`cpack -G DEB` in the build folder). The real programs go under libexec, where their short
# names clash with nothing; on the PATH a launcher for each runs it in the user's own show folder.
if(WIN32)
  return()  # the Windows build ships a folder of its own
endif()
include(GNUInstallDirs)

set(PICTURE_SHOW_VERSION 1.0.0)
set(PICTURE_SHOW_ID org.pictureshow.PictureShow)  # the desktop entry's and AppStream's id
set(PICTURE_SHOW_DATE 2026-12-30)                   # of this version, for the manual pages
set(programs_dir ${CMAKE_INSTALL_LIBEXECDIR}/picture-show)
set(content_dir ${CMAKE_INSTALL_DATADIR}/picture-show/content)
set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(staging_dir ${CMAKE_BINARY_DIR}/packaging)

# The launchers find the programs and the content from their own place, so that a tree staged
# with DESTDIR, or unpacked anywhere, runs where it lies.
file(RELATIVE_PATH bin_to_programs ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/picture-show)
file(RELATIVE_PATH bin_to_content ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/picture-show/content)

set(launchers)
foreach(program show setup capture)
  if(program STREQUAL show)
    set(command picture-show)
  else()
    set(command picture-show-${program})
  endif()
  configure_file(${packaging_dir}/launcher.sh.in ${staging_dir}/bin/${command} @ONLY)
  list(APPEND launchers ${staging_dir}/bin/${command})
  if(TARGET ${program}_app)
    install(TARGETS ${program}_app RUNTIME DESTINATION ${programs_dir})
  endif()
endforeach()
install(PROGRAMS ${launchers} DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icons and an all-automatic "MIDAS.CFG": the content folder's own may hold a choice that
# setup wrote there.
set(icon_sizes 32 48 64 128 256)
set(generated)
foreach(size ${icon_sizes})
  list(APPEND generated ${staging_dir}/icons/picture-show-${size}.png)
endforeach()
list(APPEND generated ${staging_dir}/icons/MIDAS.CFG)
add_custom_command(
  OUTPUT ${generated}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staging_dir}/icons
  COMMAND installgen ${staging_dir}/icons ${CONTENT_DIR}
  DEPENDS installgen content_pictures ${CONTENT_DIR}/.pictures.stamp
  COMMENT "Drawing the desktop icons from the title logo"
  VERBATIM)

# Manual pages, compressed as Debian wants them.
set(manual_pages)
foreach(page picture-show picture-show-setup picture-show-capture)
  configure_file(${packaging_dir}/man/${page}.6.in ${staging_dir}/man/${page}.6 @ONLY)
  add_custom_command(
    OUTPUT ${staging_dir}/man/${page}.6.gz
    COMMAND gzip -9nf -k ${staging_dir}/man/${page}.6
    DEPENDS ${staging_dir}/man/${page}.6
    VERBATIM)
  list(APPEND manual_pages ${staging_dir}/man/${page}.6.gz)
endforeach()
add_custom_command(
  OUTPUT ${staging_dir}/changelog.gz
  COMMAND sh -c "gzip -9n < '${packaging_dir}/changelog' > '${staging_dir}/changelog.gz'"
  DEPENDS ${packaging_dir}/changelog
  VERBATIM)
add_custom_target(install_files ALL DEPENDS ${generated} ${manual_pages} ${staging_dir}/changelog.gz)

# The generated content is listed when installing, since the build writes it after configuring;
# only the show's files, none of the stills or sheets a developer may have made beside them.
install(CODE "
  file(GLOB show_content LIST_DIRECTORIES false \"${CONTENT_DIR}/*.pcx\" \"${CONTENT_DIR}/tkv.256\"
       \"${CONTENT_DIR}/KORVANE.MOD\" \"${CONTENT_DIR}/fixtime.dat\")
  file(INSTALL \${show_content} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${content_dir}\")")
install(FILES ${staging_dir}/icons/MIDAS.CFG DESTINATION ${content_dir})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${icon_sizes})
  install(FILES ${staging_dir}/icons/picture-show-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME picture-show.png)
endforeach()
install(FILES ${packaging_dir}/${PICTURE_SHOW_ID}.desktop ${packaging_dir}/picture-show-setup.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/${PICTURE_SHOW_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/copyright ${staging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/picture-show)

# Installs into a temporary folder and runs the installed launchers from there with a fresh HOME.
add_test(NAME InstallTest
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR}
                 $<TARGET_FILE:capture_app>)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picture-show)
set(CPACK_PACKAGE_VERSION ${PICTURE_SHOW_VERSION})
set(CPACK_PACKAGE_CONTACT "Picture show developers <picture-show@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music picture show in 256-colour VGA style")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A six-minute four-channel tracker song with pictures, fades, zooms, tile
transitions, the song's words one line at a time and ten verse captions, in the
style of a DOS-era VGA show. picture-show plays it in a window,
picture-show-setup picks the sound settings in a text-mode dialog, and
picture-show-capture renders it headless to traces, still pictures, a contact
sheet or a video.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)  # for picture-show-capture --video
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
