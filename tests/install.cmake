# Installs the build into PREFIX, afresh, and checks that every file is where the programs and the
# packer look for it, and the manual pages, gzipped, and the package's documents where the system
# looks for them. Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -P install.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the install failed: ${result}")
endif()
foreach(file bin/bookview bin/formview bin/agentview bin/docpack libexec/docviewer/viewer-runtime
        share/docviewer/HELP.DOC share/man/man1/bookview.1.gz share/man/man1/formview.1.gz
        share/man/man1/agentview.1.gz share/man/man1/docpack.1.gz share/doc/docviewer/copyright
        share/doc/docviewer/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
# The packer is installed as docpack only: another widely packaged program is called packer.
if(EXISTS ${PREFIX}/bin/packer)
  message(SEND_ERROR "installed under another program's name: bin/packer")
endif()
