// Every call of the kernel. Arguments travel in r3 to r10 and the result in r3. An output pointer
// may be null when its value is not wanted.
//
// The runtime defines `__imp__<name>` for each row. Guest code gets a C function of that name,
// whose import thunk it can generate from the same list.
#pragma once

#include "qor/kernel/abi/core.h"
#include "qor/kernel/abi/devices.h"
#include "qor/kernel/abi/network.h"
#include "qor/kernel/abi/user.h"

// clang-format off
#define QOR_KERNEL_MEMORY_EXPORTS(X)                                                               \
  /* Allocates zeroed pages at `*address`, or anywhere when that is null, and stores where. */     \
  X(Status, NtAllocateVirtualMemory,                                                               \
    (Ptr<Ptr<void>> address, uint32_t size, uint32_t flags, Protection protection))                \
  X(Status, NtProtectVirtualMemory, (Ptr<void> address, uint32_t size, Protection protection))     \
  X(Status, NtFreeVirtualMemory, (Ptr<void> address))                                              \
  /* The highest free pages between two physical addresses, not zeroed, or null. The page size */  \
  /* (4 KiB, 64 KiB or 16 MiB) chooses the view; an alignment of 0 means one page. */              \
  X(Ptr<void>, MmAllocatePhysicalMemoryEx,                                                         \
    (uint32_t page_size, uint32_t size, Protection protection, uint32_t lowest, uint32_t highest,  \
     uint32_t alignment))                                                                          \
  X(Status, MmFreePhysicalMemory, (Ptr<void> address))                                             \
  /* 0xFFFFFFFF for an address outside physical memory. */                                         \
  X(uint32_t, MmGetPhysicalAddress, (Ptr<const void> address))                                     \
  /* A zeroed block of the C runtime heap, or null. */                                             \
  X(Ptr<void>, RtlAllocateHeap, (uint32_t size))                                                   \
  X(Status, RtlFreeHeap, (Ptr<void> block))

#define QOR_KERNEL_THREAD_EXPORTS(X)                                                               \
  X(uint32_t, KeGetCurrentProcessType, ())                                                         \
  /* The time base, and its ticks a second. */                                                     \
  X(void, KeQueryPerformanceCounter, (Ptr<Be<uint64_t>> ticks))                                    \
  X(uint32_t, KeQueryPerformanceFrequency, ())                                                     \
  /* A stack size of 0 takes the default. The handle is signalled when the routine has returned. */\
  X(Status, ExCreateThread,                                                                        \
    (Ptr<Be<Handle>> thread, uint32_t stack_size, Ptr<ThreadRoutine> routine, Ptr<void> argument,  \
     uint32_t flags))                                                                              \
  X(Status, NtResumeThread, (Handle thread))                                                       \
  /* 0 only yields. */                                                                             \
  X(void, KeDelayExecutionThread, (uint32_t microseconds))                                         \
  X(Status, NtCreateEvent, (Ptr<Be<Handle>> event, EventReset reset, uint32_t signalled))          \
  X(Status, NtSetEvent, (Handle event))                                                            \
  X(Status, NtClearEvent, (Handle event))                                                          \
  /* Waits for an event or a thread. */                                                            \
  X(Status, NtWaitForSingleObject, (Handle object, uint32_t milliseconds))                         \
  X(Status, NtClose, (Handle object))                                                              \
  /* A reference keeps its object alive after the handle is closed. */                             \
  X(Status, ObReferenceObjectByHandle, (Handle handle, Ptr<Ptr<ReferencedObject>> object))         \
  X(Status, ObDereferenceObject, (Ptr<ReferencedObject> object))                                   \
  X(Status, KeSetEvent, (Ptr<ReferencedObject> event))

#define QOR_KERNEL_FILE_EXPORTS(X)                                                                 \
  /* Files are read-only. */                                                                       \
  X(Status, NtCreateFile,                                                                          \
    (Ptr<Be<Handle>> file, uint32_t access, Ptr<const ObjectAttributes> attributes,                \
     Ptr<IoStatusBlock> io_status, FileDisposition disposition))                                   \
  X(Status, NtOpenFile,                                                                            \
    (Ptr<Be<Handle>> file, uint32_t access, Ptr<const ObjectAttributes> attributes,                \
     Ptr<IoStatusBlock> io_status))                                                                \
  X(Status, NtQueryFileSize, (Handle file, Ptr<Be<uint64_t>> size))                                \
  /* Without an offset it goes on where the last read ended. */                                    \
  X(Status, NtReadFile,                                                                            \
    (Handle file, Ptr<IoStatusBlock> io_status, Ptr<void> buffer, uint32_t length,                 \
     Ptr<const Be<uint64_t>> offset))

#define QOR_KERNEL_DEVICE_EXPORTS(X)                                                               \
  X(Result, XamInputGetState, (uint32_t user, uint32_t flags, Ptr<InputState> state))              \
  X(Result, XamInputSetState, (uint32_t user, uint32_t flags, Ptr<const Vibration> vibration))     \
  /* There is one client at a time; its routine submits one frame each time it is called. */       \
  X(Status, XAudioRegisterRenderDriverClient, (Ptr<AudioRoutine> routine, Ptr<void> argument))     \
  X(Status, XAudioSubmitRenderDriverFrame, (Ptr<const AudioFrame> frame))                          \
  X(void, XAudioUnregisterRenderDriverClient, ())                                                  \
  X(void, VdQueryVideoMode, (Ptr<X_VIDEO_MODE> mode))                                              \
  /* The ring holds 2^size_log2 bytes. Both addresses are physical. */                             \
  X(void, VdInitializeRingBuffer, (uint32_t address, uint32_t size_log2))                          \
  X(void, VdEnableRingBufferRPtrWriteBack, (uint32_t address))                                     \
  X(void, VdSetGraphicsInterruptCallback, (Ptr<InterruptRoutine> routine, Ptr<void> argument))     \
  /* Presents a frame: writes pm4::kPresentWords words to `commands`, for the guest to submit. */  \
  /* The front buffer is given by its fetch constant's six words and its physical address. */      \
  X(void, VdSwap,                                                                                  \
    (Ptr<Be<uint32_t>> commands, Ptr<const Be<uint32_t>> fetch_constant, uint32_t front_buffer,    \
     uint32_t width, uint32_t height))

#define QOR_KERNEL_NETWORK_EXPORTS(X)                                                              \
  X(Handle, NetDll_socket, (SocketType type))                                                      \
  /* Ends the receives that wait on the socket with kOperationAborted. */                          \
  X(int32_t, NetDll_closesocket, (Handle socket))                                                  \
  X(int32_t, NetDll_setsockopt, (Handle socket, SocketOption option, uint32_t enabled))            \
  X(int32_t, NetDll_bind, (Handle socket, Ptr<const SocketAddress> address))                       \
  X(int32_t, NetDll_getsockname, (Handle socket, Ptr<SocketAddress> address))                      \
  X(int32_t, NetDll_connect, (Handle socket, Ptr<const SocketAddress> address))                    \
  /* These two return the number of bytes. A connected socket needs no address. */                 \
  X(int32_t, NetDll_sendto,                                                                        \
    (Handle socket, Ptr<const void> data, uint32_t length, Ptr<const SocketAddress> to))           \
  X(int32_t, NetDll_recvfrom,                                                                      \
    (Handle socket, Ptr<void> data, uint32_t length, Ptr<SocketAddress> from))                     \
  /* These two return 0. With an Overlapped, a receive that cannot finish at once fails with */    \
  /* kIoPending and goes on in the background; a send is never left pending. */                    \
  X(int32_t, NetDll_WSASendTo,                                                                     \
    (Handle socket, Ptr<const SocketBuffer> buffers, uint32_t count, Ptr<Be<uint32_t>> sent,       \
     Ptr<const SocketAddress> to, Ptr<Overlapped> overlapped))                                     \
  X(int32_t, NetDll_WSARecvFrom,                                                                   \
    (Handle socket, Ptr<const SocketBuffer> buffers, uint32_t count, Ptr<Be<uint32_t>> received,   \
     Ptr<SocketAddress> from, Ptr<Overlapped> overlapped))                                         \
  /* Why the calling thread's last failed socket call failed. */                                   \
  X(SocketError, NetDll_WSAGetLastError, ())

#define QOR_KERNEL_USER_EXPORTS(X)                                                                 \
  /* 1 English, 2 Japanese, 3 German, 4 French, 5 Spanish, 6 Italian. */                           \
  X(uint32_t, XGetLanguage, ())                                                                    \
  /* The runtime itself has one player, user 0, who is signed in locally and not online. */        \
  X(SigninState, XamUserGetSigninState, (uint32_t user))                                           \
  X(Result, XamUserGetName, (uint32_t user, Ptr<char> name, uint32_t size))                        \
  X(Result, XamUserGetXUID, (uint32_t user, Ptr<Be<uint64_t>> id))                                 \
  X(NatType, XOnlineGetNatType, ())                                                                \
  X(Result, XMsgInProcessCall, (uint32_t app, uint32_t message, uint32_t input, Ptr<void> output)) \
  X(Handle, XamNotifyCreateListener, (uint32_t areas))                                             \
  /* Takes the oldest notification with the wanted id, 0 for any; returns 0 when there is none. */ \
  X(uint32_t, XNotifyGetNext,                                                                      \
    (Handle listener, uint32_t wanted_id, Ptr<Be<uint32_t>> id, Ptr<Be<uint32_t>> parameter))      \
  X(Result, XamRegisterAchievements, (Ptr<const Achievement> achievements, uint32_t count))        \
  X(Result, XamUnlockAchievement, (uint32_t id))

// X(result, name, parameters)
#define QOR_KERNEL_EXPORTS(X)   \
  QOR_KERNEL_MEMORY_EXPORTS(X)  \
  QOR_KERNEL_THREAD_EXPORTS(X)  \
  QOR_KERNEL_FILE_EXPORTS(X)    \
  QOR_KERNEL_DEVICE_EXPORTS(X)  \
  QOR_KERNEL_NETWORK_EXPORTS(X) \
  QOR_KERNEL_USER_EXPORTS(X)
// clang-format on

#define QOR_KERNEL_DECLARE_EXPORT(result, name, parameters) result name parameters;

#ifdef __powerpc__
namespace qor::kernel {
extern "C" {
QOR_KERNEL_EXPORTS(QOR_KERNEL_DECLARE_EXPORT)
}
}  // namespace qor::kernel
#else
// The runtime's implementations, without any replacement.
namespace qor::kernel::exports {
QOR_KERNEL_EXPORTS(QOR_KERNEL_DECLARE_EXPORT)
}  // namespace qor::kernel::exports
#endif

#undef QOR_KERNEL_DECLARE_EXPORT
