# Where the program finds assets/ when DOMINO_ASSETS is not set: the source
# tree for a build that was not installed.
set(DOMINO_SOURCE_ASSETS_DIR "${PROJECT_SOURCE_DIR}/assets")

# domino_collect(VAR DIR...) gathers the .cpp files below each DIR.
function(domino_collect out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
