# One switch for ASan + UBSan; undefined behaviour aborts so that a test fails rather than prints.
function(tavelin_enable_sanitizers target)
    if(TAVELIN_SANITIZE)
        set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_compile_options(${target} INTERFACE ${flags})
        target_link_options(${target} INTERFACE ${flags})
    endif()
endfunction()
