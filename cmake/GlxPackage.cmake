# The installed layout and its Debian package (make package):
#   /usr/lib/glossivox       the program folder: the four programs and the
#                            shipped data, read-only; the packaged-layout file
#                            makes the programs keep each player's data in
#                            $XDG_DATA_HOME/glossivox, seeded from here
#   /usr/bin                 links to the four programs
#   /usr/share/applications, metainfo, icons, man/man1, doc/glossivox
# The launcher's scripts and the OCR data are Debian's own packages, linked
# from the program folder rather than copied into it.
set(GLX_PROGRAM_DIR lib/glossivox)
set(GLX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(GLX_PROGRAMS glossivox murmurix murmurix-cli glossivox-server)
set(_links ${CMAKE_BINARY_DIR}/package-links)

install(TARGETS ${GLX_PROGRAMS} RUNTIME DESTINATION ${GLX_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${GLX_PROGRAM_DIR})
install(FILES ${GLX_PACKAGING_DIR}/packaged-layout DESTINATION ${GLX_PROGRAM_DIR})

# Relative links (both ends below /usr), made here and installed as links.
function(glx_install_link target link destination)
  get_filename_component(_name ${link} NAME)
  file(MAKE_DIRECTORY ${_links}/${destination})
  file(CREATE_LINK ${target} ${_links}/${destination}/${_name} SYMBOLIC)
  install(FILES ${_links}/${destination}/${_name} DESTINATION ${destination})
endfunction()
foreach(_p IN LISTS GLX_PROGRAMS)
  glx_install_link(../${GLX_PROGRAM_DIR}/${_p} ${_p} bin)
endforeach()
glx_install_link(../../share/tesseract-ocr/5/tessdata tessdata ${GLX_PROGRAM_DIR})
glx_install_link(../../../../../share/javascript/jquery/jquery.min.js jquery.min.js ${GLX_PROGRAM_DIR}/sys/htm/js)
glx_install_link(../../../../../share/javascript/bootstrap4/js/bootstrap.bundle.min.js bootstrap.bundle.min.js
                 ${GLX_PROGRAM_DIR}/sys/htm/js)
glx_install_link(../../../../../share/javascript/bootstrap4/css/bootstrap.min.css bootstrap.min.css
                 ${GLX_PROGRAM_DIR}/sys/htm/css)

foreach(_app Glossivox Murmurix)
  install(FILES ${GLX_PACKAGING_DIR}/org.glossivox.${_app}.desktop DESTINATION share/applications)
  install(FILES ${GLX_PACKAGING_DIR}/org.glossivox.${_app}.svg DESTINATION share/icons/hicolor/scalable/apps)
endforeach()
configure_file(${GLX_PACKAGING_DIR}/org.glossivox.Glossivox.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/org.glossivox.Glossivox.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.glossivox.Glossivox.metainfo.xml DESTINATION share/metainfo)

# Debian wants the changelog and manual pages compressed without a time stamp.
configure_file(${GLX_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GLX_GZIP gzip REQUIRED)
execute_process(COMMAND ${GLX_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog)
foreach(_p IN LISTS GLX_PROGRAMS)
  configure_file(${GLX_PACKAGING_DIR}/man/${_p}.1 ${CMAKE_BINARY_DIR}/packaging/${_p}.1 COPYONLY)
  execute_process(COMMAND ${GLX_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/${_p}.1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${_p}.1.gz DESTINATION share/man/man1)
endforeach()
install(FILES ${GLX_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION share/doc/glossivox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glossivox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Glossivox developers")
set(CPACK_PACKAGE_CONTACT "The Glossivox developers <dev@glossivox.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voices the written dialogue of PC games")
# One line of the control file's extended description each (no semicolons:
# CMake would take them for list separators).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "While a supported game runs, Murmurix reads its subtitles off the screen,"
  "tells the speaker from the line, picks the speaker's voice from the game's"
  "preset and speaks each sentence with per-voice volume, tempo, pitch and"
  "equaliser. Fifteen games are supported. The interface is in Russian."
  ""
  "The launcher Glossivox signs the player in and starts Murmurix. Speech comes"
  "from the bundled local espeak-ng server, so no network is needed."
  "murmurix-cli tries a game profile on screenshots and speaks text into WAV"
  "files."
  ""
  "Each player's settings, presets and dictionaries live in"
  "~/.local/share/glossivox, filled from the shipped data on the first start.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the libraries do not name: the OCR languages, the voices, the
# launcher's scripts and Qt WebEngine's helper process.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tesseract-ocr-rus, tesseract-ocr-eng, espeak-ng-data, libjs-jquery, libjs-bootstrap4, libqt6webenginecore6-bin")
# The Russian spelling dictionary mends misread words of the lines; without
# it the lines are voiced as read.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, hunspell-ru")
include(CPack)
