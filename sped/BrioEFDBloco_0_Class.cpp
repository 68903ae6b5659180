/*
 * Implements the look-ups that tell whether a code is already present in a register list. Apart
 * from the item list 0200, they go through two templates that scan from the first entry and
 * compare a field chosen by a pointer to member; one answers yes or no, the other gives a
 * position. The 0200 list asks a hash index first and scans only when an index hit proves stale.
 */
#include "sped/BrioEFDBloco_0_Class.h"

namespace sped {

namespace {

// The comparison is exact, so case and blanks count, and an empty list gives false.
template <typename Lista, typename Campo>
bool Existe(const Lista& lista, const std::string& valor, Campo campo) {
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i)->*campo == valor) return true;
    return false;
}

// The index is raised by one before it becomes text: a match at index 0 gives "1".
template <typename Lista, typename Campo>
std::string Posicao(const Lista& lista, const std::string& valor, Campo campo) {
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i)->*campo == valor) return std::to_string(i + 1);
    return {};
}

}  // namespace

// The length alone picks the field. Punctuation counts as well, so 14 and 11 fit numbers stored as
// bare characters.
bool TRegistro0150List::LocalizaRegistro(const std::string& pCOD_PART) const {
    if (pCOD_PART.size() == 14) return Existe(*this, pCOD_PART, &TRegistro0150::CNPJ);
    if (pCOD_PART.size() == 11) return Existe(*this, pCOD_PART, &TRegistro0150::CPF);
    return Existe(*this, pCOD_PART, &TRegistro0150::COD_PART);
}

bool TRegistro0190List::LocalizaRegistro(const std::string& pUNID) const {
    return Existe(*this, pUNID, &TRegistro0190::UNID);
}

bool TRegistro0200List::LocalizaRegistro(const std::string& pCOD_ITEM) const {
    // Only empties the index; the loop below refills it, in this call or in the next one.
    auto reconstroi = [this] {
        FIndice.clear();
        FIndexados = 0;
    };
    // Has to precede the loop, as stored positions could lie past the end of a shorter list. With
    // 5 indexed and 3 left, positions 0 to 2 are read again.
    if (FIndexados > Count()) reconstroi();
    // emplace does not overwrite, so a duplicate code keeps its first position.
    for (; FIndexados < Count(); ++FIndexados) FIndice.emplace(Items(FIndexados)->COD_ITEM, FIndexados);
    const auto it = FIndice.find(pCOD_ITEM);
    // The index holds copies of the codes, so a hit counts only if the item there still carries
    // the code.
    if (it != FIndice.end() && Items(it->second)->COD_ITEM == pCOD_ITEM) return true;
    if (it == FIndice.end()) return false;
    // An indexed code was changed meanwhile: look again from scratch.
    reconstroi();
    return Existe(*this, pCOD_ITEM, &TRegistro0200::COD_ITEM);
}

bool TRegistro0206List::LocalizaRegistro(const std::string& pCOD_COMB) const {
    return Existe(*this, pCOD_COMB, &TRegistro0206::COD_COMB);
}

bool TRegistro0300List::LocalizaRegistro(const std::string& pCOD_IND_BEM) const {
    return Existe(*this, pCOD_IND_BEM, &TRegistro0300::COD_IND_BEM);
}

bool TRegistro0400List::LocalizaRegistro(const std::string& pCOD_NAT) const {
    return Existe(*this, pCOD_NAT, &TRegistro0400::COD_NAT);
}

bool TRegistro0450List::LocalizaRegistro(const std::string& pCOD_INF) const {
    return Existe(*this, pCOD_INF, &TRegistro0450::COD_INF);
}

std::string TRegistro0450List::LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const {
    return ABuscaTxt ? Posicao(*this, AValue, &TRegistro0450::TXT) : Posicao(*this, AValue, &TRegistro0450::COD_INF);
}

bool TRegistro0460List::LocalizaRegistro(const std::string& pCOD_OBS) const {
    return Existe(*this, pCOD_OBS, &TRegistro0460::COD_OBS);
}

std::string TRegistro0460List::LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const {
    return ABuscaTxt ? Posicao(*this, AValue, &TRegistro0460::TXT) : Posicao(*this, AValue, &TRegistro0460::COD_OBS);
}

}  // namespace sped
