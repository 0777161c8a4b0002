# SPDX-License-Identifier: MIT
# Run by CPack after the packages are built: the library's package registers the ldconfig
# trigger, so the postinst and postrm that CPack writes only to call ldconfig are taken out and
# the package is put together again with dpkg-deb.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name ${package} NAME)
    if(NOT name MATCHES "^librotimg[0-9]+_.*\\.deb$")
        continue()
    endif()
    set(unpacked ${package}.tree)
    file(REMOVE_RECURSE ${unpacked})
    execute_process(COMMAND dpkg-deb -R ${package} ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${unpacked}/DEBIAN/postinst ${unpacked}/DEBIAN/postrm)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${unpacked} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${unpacked})
endforeach()
