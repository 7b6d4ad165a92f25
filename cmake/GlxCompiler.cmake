# The pixel kernels use GCC's vector extensions as GCC 12 compiles them; the
# fuzz configuration builds with clang 14.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
  message(FATAL_ERROR "GCC ${CMAKE_CXX_COMPILER_VERSION} is too old: Glossivox needs GCC 12 or later "
                      "(its pixel kernels use vector extensions that older versions reject). "
                      "On Debian 12 scripts/install-deps.sh installs it.")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  message(FATAL_ERROR "clang ${CMAKE_CXX_COMPILER_VERSION} is too old: Glossivox needs clang 14 or later.")
elseif(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  message(FATAL_ERROR "Glossivox builds with GCC 12+ (or clang 14+ for the fuzz targets), not ${CMAKE_CXX_COMPILER_ID}.")
endif()

# Warning and sanitizer flags for our own targets (third-party code is untouched).
add_library(glx_warnings INTERFACE)
target_compile_options(glx_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  target_compile_options(glx_warnings INTERFACE -Werror)
endif()

if(GLX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(GLX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT GLX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GLX_SANITIZE must be empty, 'address' or 'thread'")
endif()
