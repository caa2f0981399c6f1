# Builds the Debian package of the build in a folder of its own and checks what it holds: the
# installed files under /usr, with the manual pages gzipped and each headed with its program's own
# name, the copyright and the changelog; every program stripped; Depends computed from the shared
# libraries; and no error that lintian finds. Run as:
# cmake -DBUILD_DIR=<build> -DLINTIAN=<lintian> -P debian_package.cmake
cmake_policy(VERSION 3.25)
set(out ${BUILD_DIR}/debian-package)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})
execute_process(COMMAND cpack -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}\n${log}")
endif()
file(GLOB packages ${out}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "not one package: ${packages}")
endif()

# The names.
set(programs usr/bin/bookview usr/bin/formview usr/bin/agentview usr/bin/docpack usr/libexec/docviewer/viewer-runtime)
set(pages bookview formview agentview docpack)
set(files ${programs} usr/share/docviewer/HELP.DOC usr/share/doc/docviewer/copyright
    usr/share/doc/docviewer/changelog.gz usr/share/lintian/overrides/docviewer)
foreach(page ${pages})
  list(APPEND files usr/share/man/man1/${page}.1.gz)
endforeach()
execute_process(COMMAND dpkg-deb --contents ${packages} OUTPUT_VARIABLE contents)
foreach(file ${files})
  if(NOT contents MATCHES "\\./${file}\n")
    message(SEND_ERROR "not in the package: ${file}")
  endif()
endforeach()
if(contents MATCHES "\\.1\n" OR contents MATCHES "/bin/packer\n")
  message(SEND_ERROR "an uncompressed manual page, or the packer under another program's name:\n${contents}")
endif()

set(root ${out}/root)
execute_process(COMMAND dpkg-deb --extract ${packages} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --extract failed: ${result}")
endif()

# Every program stripped: no symbol table, no debugging information.
foreach(program ${programs})
  execute_process(COMMAND file --brief ${root}/${program} OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "ELF" OR kind MATCHES "not stripped|with debug_info")
    message(SEND_ERROR "${program} is not stripped: ${kind}")
  endif()
endforeach()

# Each manual page headed with its own program's name.
foreach(page ${pages})
  execute_process(COMMAND gzip -dc ${root}/usr/share/man/man1/${page}.1.gz OUTPUT_VARIABLE text)
  string(TOUPPER ${page} title)
  if(NOT text MATCHES "^\\.TH ${title} 1 " OR NOT text MATCHES "\n\\.SH NAME\n${page} \\\\- ")
    message(SEND_ERROR "${page}.1.gz is not headed with its own name")
  endif()
endforeach()

# Depends, from the shared libraries that the programs use: the packer's C library and C++ library.
execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends)
foreach(library libc6 libstdc\\+\\+6)
  if(NOT depends MATCHES "(^|, )${library} \\(>= [^)]+\\)")
    message(SEND_ERROR "the package does not depend on ${library}: ${depends}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${packages} Maintainer OUTPUT_VARIABLE maintainer)
if(maintainer MATCHES "localhost" OR NOT maintainer MATCHES "^[^<]+ <[^@>]+@[^>]+\\.[a-z]+>")
  message(SEND_ERROR "no real maintainer: ${maintainer}")
endif()

# No error that lintian finds.
if(NOT EXISTS "${LINTIAN}")
  message(FATAL_ERROR "lintian is not installed (scripts/deps.sh tests installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error --display-info ${packages}
                OUTPUT_VARIABLE findings ERROR_VARIABLE lintianErrors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR findings MATCHES "(^|\n)E: ")
  message(SEND_ERROR "lintian finds errors (${result}):\n${findings}${lintianErrors}")
endif()
