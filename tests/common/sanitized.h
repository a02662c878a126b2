#pragma once

// Whether this test runs under AddressSanitizer or ThreadSanitizer: they keep freed memory
// aside, reserve address space and slow allocation down many times, so bounds on time and
// memory hold only in a plain build.
namespace vtltest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace vtltest
