find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia WebEngineWidgets Test)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xrandr x11-xcb xcb xcb-res)

# Debian's split OpenCV packages ship neither CMake config nor pkg-config files.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATHS /usr/include/opencv4 REQUIRED)
foreach(_m core imgproc imgcodecs)
  find_library(OPENCV_${_m}_LIB opencv_${_m} REQUIRED)
endforeach()
add_library(glx_opencv INTERFACE)
target_include_directories(glx_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(glx_opencv INTERFACE ${OPENCV_core_LIB} ${OPENCV_imgproc_LIB} ${OPENCV_imgcodecs_LIB})
add_library(OpenCV::glx ALIAS glx_opencv)

find_path(ESPEAK_INCLUDE_DIR espeak-ng/speak_lib.h REQUIRED)
find_library(ESPEAK_LIB espeak-ng REQUIRED)
add_library(glx_espeak INTERFACE)
target_include_directories(glx_espeak SYSTEM INTERFACE ${ESPEAK_INCLUDE_DIR})
target_link_libraries(glx_espeak INTERFACE ${ESPEAK_LIB})
add_library(Espeak::espeak ALIAS glx_espeak)

# Debian builds cpp-httplib as a shared library with TLS and compression on;
# the header must see the same CPPHTTPLIB_* switches as the library did.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(glx_httplib INTERFACE)
target_link_libraries(glx_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
add_library(Httplib::httplib ALIAS glx_httplib)

if(GLX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(GLX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
