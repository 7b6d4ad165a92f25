# Copies the shipped content (SRC) into the program folder (DST).
# Files users edit (the settings file, presets, dictionaries, the games table)
# are copied only when absent; pages and sounds are refreshed.
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*)
foreach(_f IN LISTS _files)
  set(_to ${DST}/${_f})
  if(_f MATCHES "^presets/" OR _f STREQUAL "sys/system.ini")
    if(NOT EXISTS ${_to})
      get_filename_component(_dir ${_to} DIRECTORY)
      file(MAKE_DIRECTORY ${_dir})
      file(COPY_FILE ${SRC}/${_f} ${_to})
    endif()
  else()
    get_filename_component(_dir ${_to} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${SRC}/${_f} ${_to} ONLY_IF_DIFFERENT)
  endif()
endforeach()
foreach(_d sys/htm sys/sounds presets temp log lib tessdata)
  file(MAKE_DIRECTORY ${DST}/${_d})
endforeach()

# The launcher's pages use jQuery and Bootstrap's modal plugin; both come
# from Debian's packages (libjs-jquery, libjs-bootstrap4), never a network.
foreach(_pair
    "/usr/share/javascript/jquery/jquery.min.js|sys/htm/js/jquery.min.js"
    "/usr/share/javascript/bootstrap4/js/bootstrap.bundle.min.js|sys/htm/js/bootstrap.bundle.min.js"
    "/usr/share/javascript/bootstrap4/css/bootstrap.min.css|sys/htm/css/bootstrap.min.css")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  if(EXISTS ${_from})
    get_filename_component(_dir ${DST}/${_to} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${_from} ${DST}/${_to} ONLY_IF_DIFFERENT)
  else()
    message(WARNING "${_from} is missing (scripts/install-deps.sh installs it): the launcher's dialogs will not open")
  endif()
endforeach()
