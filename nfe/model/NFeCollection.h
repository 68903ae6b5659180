#pragma once
// The owning list of the document model: items keep their address while the
// list grows, and copying a list copies its items.
#include <memory>
#include <vector>

namespace nfe {

// Raises rtl::EListError for an index outside 0..Count-1.
[[noreturn]] void ErroIndiceLista(int index);

template <class T>
class TNFeCollection {
public:
    TNFeCollection() = default;
    TNFeCollection(const TNFeCollection& other) { Assign(other); }
    TNFeCollection& operator=(const TNFeCollection& other) {
        if (this != &other) Assign(other);
        return *this;
    }

    T& Add() {
        FItems.push_back(std::make_unique<T>());
        return *FItems.back();
    }
    // A new item at `index` (0..Count); EListError beyond.
    T& Insert(int index) {
        if (index < 0 || index > Count()) ErroIndiceLista(index);
        return **FItems.insert(FItems.begin() + index, std::make_unique<T>());
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T& Items(int index) { return *FItems[Checar(index)]; }
    const T& Items(int index) const { return *FItems[Checar(index)]; }
    T& operator[](int index) { return Items(index); }
    const T& operator[](int index) const { return Items(index); }
    T& GetItem(int index) { return Items(index); }
    void SetItem(int index, const T& item) { Items(index) = item; }
    void Delete(int index) { FItems.erase(FItems.begin() + Checar(index)); }
    void Clear() { FItems.clear(); }
    void Assign(const TNFeCollection& other) {
        if (this == &other) return;
        Clear();
        for (const auto& item : other.FItems) Add() = *item;
    }

private:
    std::size_t Checar(int index) const {
        if (index < 0 || index >= Count()) ErroIndiceLista(index);
        return static_cast<std::size_t>(index);
    }
    std::vector<std::unique_ptr<T>> FItems;
};

}  // namespace nfe
