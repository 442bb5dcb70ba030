#pragma once
// Clang's thread-safety attributes, for the shared state of the suite's threads: what a lock
// guards (GUARDED_BY), what a function needs held or not held (REQUIRES, EXCLUDES), what it takes
// and gives back (ACQUIRE, RELEASE), the lock types themselves (CAPABILITY, SCOPED_CAPABILITY).
// The test build compiles with clang, every file with -Wthread-safety -Werror=thread-safety (CTest
// thread_safety_flags_test holds that); under g++ they are empty.
// The standard library's locks carry none: annotated code locks with vek::Mutex and
// vek::MutexLock (platform/base/mutex.h).
#if defined(__clang__)
#define VEK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VEK_THREAD_ANNOTATION(x)
#endif

// A type that is a lock ("mutex"), and a scoped holder of one.
#define CAPABILITY(x) VEK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VEK_THREAD_ANNOTATION(scoped_lockable)
// Data read and written only with the lock held (PT_: the data a pointer points to).
#define GUARDED_BY(x) VEK_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VEK_THREAD_ANNOTATION(pt_guarded_by(x))
// Lock order.
#define ACQUIRED_BEFORE(...) VEK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VEK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
// The caller holds the locks (exclusively, or shared), or does not hold them.
#define REQUIRES(...) VEK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) VEK_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define EXCLUDES(...) VEK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes or gives back the locks (none named: the object's own).
#define ACQUIRE(...) VEK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VEK_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) VEK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VEK_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VEK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The lock is held from here on (checked at run time by the function, not by the analysis).
#define ASSERT_CAPABILITY(x) VEK_THREAD_ANNOTATION(assert_capability(x))
// The function returns (a reference to) that lock.
#define RETURN_CAPABILITY(x) VEK_THREAD_ANNOTATION(lock_returned(x))
// Left out of the analysis (a path it cannot follow; say why beside it).
#define NO_THREAD_SAFETY_ANALYSIS VEK_THREAD_ANNOTATION(no_thread_safety_analysis)
