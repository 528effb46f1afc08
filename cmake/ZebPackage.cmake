# Installation (GNUInstallDirs) and the Debian package (CPack): the two programs in bin, the desktop
# entry, icons, AppStream data, the task file type, manual pages and the sample grade under share.
# `bash scripts/package.sh` builds build/zebclient_<version>_amd64.deb.
include(GNUInstallDirs)

set(ZEB_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(ZEB_APP_ID org.zebclient.ZebClient)
set(ZEB_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zebclient)
string(TIMESTAMP ZEB_MAN_DATE "%Y-%m-%d" UTC)

install(TARGETS zeb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET ZebClient)
  install(TARGETS ZebClient RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ZEB_PACKAGING}/linux/${ZEB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${ZEB_PACKAGING}/linux/${ZEB_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${ZEB_APP_ID}.metainfo.xml
    @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZEB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ZEB_PACKAGING}/linux/zebclient-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME zebclient.xml)
  install(FILES ${ZEB_PACKAGING}/icons/zebclient.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${ZEB_PACKAGING}/icons/zebclient-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zebclient.png)
  endforeach()
endif()
# The folder of the school's optional files (Welcome.html, NewTask.jpg); the program also looks here.
install(FILES ${ZEB_PACKAGING}/linux/share-README.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/zebclient RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/examples/grade.xls ${CMAKE_SOURCE_DIR}/examples/grade.csv
  DESTINATION ${ZEB_DOCDIR}/examples)
install(FILES ${ZEB_PACKAGING}/linux/copyright DESTINATION ${ZEB_DOCDIR})

# Manual pages and the changelog, compressed as Debian installs them.
find_program(ZEB_GZIP gzip REQUIRED)
set(man ${CMAKE_BINARY_DIR}/packaging/man)
configure_file(${ZEB_PACKAGING}/linux/ZebClient.1.in ${man}/ZebClient.1 @ONLY)
configure_file(${ZEB_PACKAGING}/linux/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${man}/zeb.1.gz ${man}/ZebClient.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND} -DZEB=$<TARGET_FILE:zeb> -DOUT=${man}/zeb.1 -DVERSION=${PROJECT_VERSION}
          -DDATE=${ZEB_MAN_DATE} -P ${CMAKE_SOURCE_DIR}/cmake/ZebManPage.cmake
  COMMAND ${ZEB_GZIP} -9nf ${man}/zeb.1
  COMMAND ${ZEB_GZIP} -9nc ${man}/ZebClient.1 > ${man}/ZebClient.1.gz
  COMMAND ${ZEB_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS zeb ${CMAKE_SOURCE_DIR}/cmake/ZebManPage.cmake ${man}/ZebClient.1 ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Manual pages of zeb and ZebClient"
  VERBATIM)
add_custom_target(zeb_manpages ALL DEPENDS ${man}/zeb.1.gz ${man}/ZebClient.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${man}/zeb.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET ZebClient)
  install(FILES ${man}/ZebClient.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${ZEB_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zebclient)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZebClient")
set(CPACK_PACKAGE_CONTACT "ZebClient developers <zebclient@zebclient.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "balanced class division for schools / 智能均衡分班")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ZebClient divides the students of one grade into parallel classes
balanced in every subject's marks, in high and low segments, in boys and
girls and in the other columns of the student list. It reads the list
from Excel workbooks (.xls, .xlsx) or CSV files and writes the classes
with an evaluation of their balance into a workbook. The package holds
the desktop program ZebClient and the command-line program zeb.
.
ZebClient 把一个年级的学生分成各科成绩、高低分段、男女人数以及名单中其他各项
都均衡的平行班。学生名单从 Excel 工作簿（.xls、.xlsx）或 CSV 文件导入，分班结果
和均衡评估写入工作簿。本软件包含桌面程序 ZebClient 和命令行程序 zeb。")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zebclient.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plug-ins, so not found among the linked libraries: the SQLite driver of the embedded
# database; the server's driver, Chinese fonts and Qt's own Chinese texts are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)

# The shipped desktop files, checked by the freedesktop validators (the whole package: scripts/package_check.sh).
if(ZEB_BUILD_TESTS AND TARGET ZebClient)
  find_program(ZEB_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(ZEB_APPSTREAMCLI appstreamcli)
  if(ZEB_DESKTOP_FILE_VALIDATE)
    add_test(NAME packaging_desktop_file COMMAND ${ZEB_DESKTOP_FILE_VALIDATE} ${ZEB_PACKAGING}/linux/${ZEB_APP_ID}.desktop)
  endif()
  if(ZEB_APPSTREAMCLI)
    add_test(NAME packaging_metainfo
      COMMAND ${ZEB_APPSTREAMCLI} validate --no-net ${CMAKE_BINARY_DIR}/packaging/${ZEB_APP_ID}.metainfo.xml)
  endif()
endif()
