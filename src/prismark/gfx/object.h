#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace prismark::gfx {

class Backend;

// A counted reference. It converts to and from a plain pointer, so functions take `T*` and
// whoever wants to keep an object stores a `Ref<T>`.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~Ref() {
    if (object_) object_->Release();
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  operator T*() const { return object_; }

 private:
  T* object_ = nullptr;
};

// References may be taken and dropped on any thread.
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  void AddRef() const { counted_->count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (counted_->count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete counted_;
  }

 protected:
  RefCounted() = default;
  // For a part of `owner`: a reference to the part keeps the whole alive.
  void ShareCountWith(const RefCounted* owner) { counted_ = owner; }

 private:
  const RefCounted* counted_ = this;
  mutable std::atomic<uint32_t> count_ = 0;
};

enum class ObjectKind : uint8_t { kOther, kBuffer, kTexture, kTextureView, kSampler };

// Anything made by a RenderDevice. An object keeps the device alive, and may be dropped at any
// time: what the GPU still uses is destroyed once its last submission has completed.
class Object : public RefCounted {
 public:
  ~Object() override;

  const std::string& name() const { return name_; }
  ObjectKind kind() const { return kind_; }

 protected:
  Object(Backend* backend, std::string_view name, ObjectKind kind = ObjectKind::kOther);
  Backend& backend() const { return *backend_; }

 private:
  Ref<Backend> backend_;
  std::string name_;
  ObjectKind kind_;
};

}  // namespace prismark::gfx
