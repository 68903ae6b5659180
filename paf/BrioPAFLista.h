/*
 * Keeps records through unique_ptr, so a record's address stays the same while the list grows or
 * is reordered; derived lists reach the vector directly.
 */
#pragma once
#include <memory>
#include <vector>

namespace paf {

// An owning list with the operations the records' lists share.
template <class T>
class TBrioPAFLista {
public:
    int Count() const { return static_cast<int>(FItens.size()); }
    int Add(std::unique_ptr<T> Item) {
        FItens.push_back(std::move(Item));
        return Count() - 1;
    }
    // Index must lie between 0 and Count(); Count() itself appends.
    void Insert(int Index, std::unique_ptr<T> Item) { FItens.insert(FItens.begin() + Index, std::move(Item)); }
    T& New() {
        FItens.push_back(std::make_unique<T>());
        return *FItens.back();
    }
    // An index out of range throws std::out_of_range, and so does a negative one, which becomes a
    // huge size_t.
    T& Objects(int Index) const { return *FItens.at(static_cast<size_t>(Index)); }
    T& Items(int Index) const { return Objects(Index); }
    // Replaces an existing position and destroys the record that was there.
    void SetObjects(int Index, std::unique_ptr<T> Item) { FItens.at(static_cast<size_t>(Index)) = std::move(Item); }
    void Clear() { FItens.clear(); }

protected:
    std::vector<std::unique_ptr<T>> FItens;
};

}  // namespace paf
