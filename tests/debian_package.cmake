# Builds the Debian package of the build in a folder of its own and checks what it holds: the
# installed files under /usr, and no dependency. Run as: cmake -DBUILD_DIR=<build> -P debian_package.cmake
cmake_policy(VERSION 3.25)
set(out ${BUILD_DIR}/debian-package)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})
execute_process(COMMAND cpack -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB packages ${out}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "not one package: ${packages}")
endif()
execute_process(COMMAND dpkg-deb --contents ${packages} OUTPUT_VARIABLE contents)
foreach(file usr/bin/bookview usr/bin/formview usr/bin/agentview usr/bin/docpack
        usr/libexec/docviewer/viewer-runtime usr/share/docviewer/HELP.DOC usr/share/man/man1/bookview.1
        usr/share/man/man1/docpack.1)
  if(NOT contents MATCHES "\\./${file}\n")
    message(SEND_ERROR "not in the package: ${file}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends)
string(STRIP "${depends}" depends)
if(NOT depends STREQUAL "")
  message(SEND_ERROR "the package depends on: ${depends}")
endif()
