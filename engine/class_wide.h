// Class-wide (static) fields of game components. Each one remembers its start value so that a
// single call can put every one of them back, as a freshly started process would have them.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace engine {

// Registers a reset action; ClassWide does this for itself.
void registerClassWideReset(std::function<void()> reset);

// Puts every class-wide field back to its start value (tests call this between cases).
void resetAllClassWide();

template <class T>
class ClassWide {
  public:
    ClassWide() : ClassWide(T{}) {}
    ClassWide(T initial) : value_(initial), initial_(std::move(initial)) {
        registerClassWideReset([this] { value_ = initial_; });
    }
    ClassWide(const ClassWide&) = delete;

    ClassWide& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    ClassWide& operator=(const ClassWide& other) {
        value_ = other.value_;
        return *this;
    }

    operator T&() { return value_; }
    operator const T&() const { return value_; }
    T& get() { return value_; }
    const T& get() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

    template <class I>
    decltype(auto) operator[](I i) {
        return value_[i];
    }
    template <class I>
    decltype(auto) operator[](I i) const {
        return value_[i];
    }

    template <class U>
    ClassWide& operator+=(const U& v) {
        value_ += v;
        return *this;
    }
    template <class U>
    ClassWide& operator-=(const U& v) {
        value_ -= v;
        return *this;
    }
    template <class U>
    ClassWide& operator*=(const U& v) {
        value_ *= v;
        return *this;
    }
    template <class U>
    ClassWide& operator/=(const U& v) {
        value_ /= v;
        return *this;
    }
    ClassWide& operator++() {
        ++value_;
        return *this;
    }
    T operator++(int) { return value_++; }
    ClassWide& operator--() {
        --value_;
        return *this;
    }
    T operator--(int) { return value_--; }

  private:
    T value_;
    T initial_;
};

}  // namespace engine
