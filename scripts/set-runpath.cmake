# cmake -DFILE=... -DRUNPATH=... -P set-runpath.cmake: gives FILE the
# runpath RUNPATH if it has one (a binary without one needs none).  The new
# runpath must be no longer than the old.
file(READ_ELF "${FILE}" RUNPATH old)
if(old)
  file(RPATH_SET FILE "${FILE}" NEW_RPATH "${RUNPATH}")
endif()
