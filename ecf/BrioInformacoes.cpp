/*
 * Looks up the named text fields of a printer reply and converts their values. Each field is held
 * by its own pointer, so a reference handed out stays good while more fields are added, until
 * Clear.
 */
#include "ecf/BrioInformacoes.h"

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

int64_t TBrioInformacao::AsInteger() const { return rtl::StrToInt64(rtl::Trim(fsValor)); }

// The last two digits count as cents whatever the separators: "1.234,56" becomes 123456 and then
// 1234.56, while "12" gives 0.12.
double TBrioInformacao::AsFloat() const {
    std::string s = rtl::StringReplace(rtl::Trim(fsValor), ",", "", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, ".", "", rtl::rfReplaceAll);
    return static_cast<double>(rtl::StrToInt64(s)) / 100.0;
}

TBrioInformacao* TBrioInformacoes::FindField(const std::string& Nome) const {
    for (const auto& f : FItems)
        if (rtl::SameText(f->Nome(), Nome)) return f.get();
    return nullptr;
}

TBrioInformacao& TBrioInformacoes::AddField(const std::string& Nome, const std::string& Valor) {
    // A repeated name keeps its place in the list and only changes its value.
    if (TBrioInformacao* f = FindField(Nome)) {
        f->SetAsString(Valor);
        return *f;
    }
    FItems.push_back(std::make_unique<TBrioInformacao>(Nome, Valor));
    return *FItems.back();
}

TBrioInformacao& TBrioInformacoes::Fields(const std::string& Nome) const {
    if (TBrioInformacao* f = FindField(Nome)) return *f;
    throw rtl::Exception("Campo \"" + Nome + "\" não encontrado.");
}

TBrioInformacao& TBrioInformacoes::operator[](int Index) const {
    if (Index < 0 || Index >= Count())
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return *FItems[static_cast<size_t>(Index)];
}

}  // namespace ecf
