# vx_install_programs(<folders...>)
# Installs every program and shared library defined in the given source folders (and their
# subfolders) into <prefix>/${VX_INSTALL_DIR}, the one folder in which the programs look for each
# other, and links the main program into <prefix>/bin. A target with the property VX_NO_INSTALL
# set stays out. The installed targets are kept in the global property VX_INSTALLED_TARGETS, so a
# test of the installation can depend on all of them.

function(vx_collect_shipped_targets dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(skip ${target} VX_NO_INSTALL)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT skip)
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vx_collect_shipped_targets(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vx_install_programs)
  set(shipped)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      vx_collect_shipped_targets(${CMAKE_SOURCE_DIR}/${dir} found)
      list(APPEND shipped ${found})
    endif()
  endforeach()
  if(NOT shipped)
    return()
  endif()
  install(TARGETS ${shipped}
          RUNTIME DESTINATION ${VX_INSTALL_DIR}
          LIBRARY DESTINATION ${VX_INSTALL_DIR})
  set_property(GLOBAL PROPERTY VX_INSTALLED_TARGETS ${shipped})

  # The main program on the search path. A link: the program resolves it and keeps finding its
  # siblings in its real folder.
  if(TARGET Quillmark)
    install(CODE "
      set(vx_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      set(vx_target \"${VX_INSTALL_DIR}/Quillmark\")
      if(NOT IS_ABSOLUTE \"\${vx_target}\")
        set(vx_target \"\${CMAKE_INSTALL_PREFIX}/\${vx_target}\")
      endif()
      file(RELATIVE_PATH vx_link_target \"\${CMAKE_INSTALL_PREFIX}/bin\" \"\${vx_target}\")
      file(MAKE_DIRECTORY \"\${vx_root}/bin\")
      file(REMOVE \"\${vx_root}/bin/Quillmark\")
      message(STATUS \"Installing: \${vx_root}/bin/Quillmark -> \${vx_link_target}\")
      file(CREATE_LINK \"\${vx_link_target}\" \"\${vx_root}/bin/Quillmark\" SYMBOLIC)
    ")
  endif()
endfunction()
