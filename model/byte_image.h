// A growable run of bytes that are written before they are read. Growing it leaves the new
// bytes as the allocator gives them: zeroing a read buffer costs as much as the read, and a
// vector's resize touches every new element even when that does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

class ByteImage {
 public:
  ByteImage() = default;
  ByteImage(ByteImage&& other) noexcept
      : bytes_(std::move(other.bytes_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteImage& operator=(ByteImage&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  const uint8_t* begin() const { return bytes_.get(); }
  size_t size() const { return size_; }

  // Keeps the first min(size(), size) bytes; the bytes beyond them are unset. May throw
  // std::bad_alloc, leaving the image as it was.
  void resize(size_t size) {
    if (size > capacity_) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(size);
      if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
      bytes_ = std::move(grown);
      capacity_ = size;
    }
    size_ = size;
  }

  void clear() { size_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
