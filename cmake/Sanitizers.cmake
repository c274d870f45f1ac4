# One switch for ASan + UBSan; undefined behaviour aborts so that a test fails rather than prints.
# A sanitized build is for finding faults, not for speed: -Og with line tables only (-g1 keeps
# file:line in reports) compiles the heaviest test batches a third faster than -O1 (which was
# already far quicker than -O2 -g), and the tests run no slower. They come after the build type's
# flags on each command line, so they win over RelWithDebInfo's.
function(tavelin_enable_sanitizers target)
    if(TAVELIN_SANITIZE)
        set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_compile_options(${target} INTERFACE ${flags} -Og -g1)
        target_link_options(${target} INTERFACE ${flags})
    endif()
endfunction()
