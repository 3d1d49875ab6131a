#pragma once
// Freed heap blocks of one type wait on a per-thread list, linked through one of their pointer
// members, for the thread's next blocks of that type; beyond kMost, and once the thread's list is
// gone, they go back to the heap. The blocks must come from malloc or calloc. Under the address
// sanitizer nothing is kept: every block comes from the heap and goes back at once.

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define SPINDARA_NO_SPARES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDARA_NO_SPARES 1
#endif
#endif

template <class T, auto Link, int kMost = 4096>
class ThreadSpares {
public:
  // A spare block, as it was freed but for its link; null when the thread has none.
  static T *take() {
#ifdef SPINDARA_NO_SPARES
    return nullptr;
#else
    T *block = head_;
    if (!block) return nullptr;
    head_ = static_cast<T *>(block->*Link);
    --count_;
    return block;
#endif
  }

  // Keeps a block for the thread or frees it.
  static void give(T *block) {
#ifndef SPINDARA_NO_SPARES
    if (!ended_ && count_ < kMost) {
      if (!head_) release_.armed = true;  // frees the list when the thread ends
      block->*Link = head_;
      head_ = block;
      ++count_;
      return;
    }
#endif
    std::free(block);
  }

private:
  // The list's state is trivially destructible, so that reaching it costs no guard; the
  // release object is touched only when the list starts anew.
  struct Release {
    bool armed = false;
    ~Release() {
      ended_ = true;
      while (T *block = head_) {
        head_ = static_cast<T *>(block->*Link);
        std::free(block);
      }
      count_ = 0;
    }
  };
  static inline thread_local T *head_ = nullptr;
  static inline thread_local int count_ = 0;
  static inline thread_local bool ended_ = false;
  static inline thread_local Release release_;
};
