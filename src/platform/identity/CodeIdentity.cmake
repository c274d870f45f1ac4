# Writes "<executable>.identity" after every link of a target: the executable's code identity
# (see CodeIdentity.h). With TAVELIN_TEAM_IDENTIFIER and TAVELIN_TEAM_SIGNING_KEY (an Ed25519
# private key in PEM, made with `openssl genpkey -algorithm ed25519 -out team.pem`) the identity
# also carries the team signature; otherwise it is unsigned. The key stays where it is: only the
# public half and the signature go into the file.
set(TAVELIN_TEAM_IDENTIFIER "" CACHE STRING "Team identifier written into code identities")
set(TAVELIN_TEAM_SIGNING_KEY "" CACHE FILEPATH "Ed25519 private key (PEM) that signs code identities")

set(_tavelin_identity_script ${CMAKE_CURRENT_LIST_DIR}/WriteCodeIdentity.cmake)

function(tavelin_write_code_identity target identifier)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -DEXECUTABLE=$<TARGET_FILE:${target}>
            -DIDENTIFIER=${identifier}
            -DTEAM_IDENTIFIER=${TAVELIN_TEAM_IDENTIFIER}
            -DSIGNING_KEY=${TAVELIN_TEAM_SIGNING_KEY}
            -P ${_tavelin_identity_script}
        VERBATIM)
endfunction()
