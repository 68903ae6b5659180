#pragma once
// Named text fields of a decoded printer reply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ecf {

class TBrioInformacao {
public:
    TBrioInformacao(std::string Nome, std::string Valor) : fsNome(std::move(Nome)), fsValor(std::move(Valor)) {}
    const std::string& Nome() const { return fsNome; }
    const std::string& AsString() const { return fsValor; }
    void SetAsString(const std::string& Value) { fsValor = Value; }
    // The value trimmed, as an integer (the platform's conversion error otherwise).
    int64_t AsInteger() const;
    // The value as the printer sends amounts: every "," and "." removed, the
    // integer divided by 100 ("001234" is 12,34).
    double AsFloat() const;

private:
    std::string fsNome;
    std::string fsValor;
};

// Fields by name, names compared without regard to case.
class TBrioInformacoes {
public:
    // Adds the field, or replaces the value of the field of that name.
    TBrioInformacao& AddField(const std::string& Nome, const std::string& Valor = {});
    // The field of that name; rtl::Exception "Campo \"%s\" não encontrado." when missing.
    TBrioInformacao& Fields(const std::string& Nome) const;
    TBrioInformacao* FindField(const std::string& Nome) const;  // null when missing
    TBrioInformacao& operator[](int Index) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TBrioInformacao>> FItems;
};

}  // namespace ecf
