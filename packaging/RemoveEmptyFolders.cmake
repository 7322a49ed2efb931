# Run by CPack on its staging folders before it packs them. CPack creates the install prefix in every
# component's tree; the development server's package must not own an empty /opt/telvora, or that
# folder would outlive the program's package.
foreach(folder opt/telvora opt)
    set(path "${CPACK_TEMPORARY_DIRECTORY}/devserver/${folder}")
    file(GLOB entries "${path}/*")
    if(IS_DIRECTORY "${path}" AND NOT entries)
        file(REMOVE_RECURSE "${path}")
    endif()
endforeach()
