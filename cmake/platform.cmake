# The host layer's rooms and its public face, read by the top CMakeLists.txt
# (and by tests/package/run.sh, which checks the installed headers).
#
# Rooms, by role: dos/ (files, find, paths, held files, console), runtime/
# (heap, exit chain, environment, fixed tables), machine/ (interrupts, clock,
# keyboard, mouse, EMS, host keys, the host's clipboard, text-field taps),
# session/ (script, recording, the accessibility channel), binding/ (driver
# binding and checks), web/ (what a web build's C library lacks, the web
# driver's shared block). Every source of the platform sits in a room.
set(OMBRIX_PLATFORM_ROOMS dos runtime machine session binding web)

# The public face: the only headers of platform/ that the folders above it
# include, and the only ones installed; a public header includes no other of
# the platform's headers (tests/layers checks all three).
set(OMBRIX_PLATFORM_PUBLIC dos/console.h dos/dostime.h dos/files.h dos/heldfile.h runtime/env.h
    runtime/exitchain.h runtime/fixedtable.h runtime/heap.h machine/intr.h binding/vdibind.h
    binding/vdicheck.h machine/clipboard.h machine/textentry.h session/access.h)
