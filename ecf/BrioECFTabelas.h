#pragma once
// The printer's own tables (tax rates, non-taxed totalisers, payment forms,
// management reports, non-fiscal receipts, units), the buyer of the next
// coupon and the bar-code settings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace ecf {

// A list of records. An owning list (the default) frees its records with
// itself; a list made with OwnsObjects false only refers to records that
// belong to another list.
template <class T>
class TBrioECFLista {
public:
    explicit TBrioECFLista(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
    virtual ~TBrioECFLista() = default;
    TBrioECFLista(const TBrioECFLista&) = delete;
    TBrioECFLista& operator=(const TBrioECFLista&) = delete;

    bool OwnsObjects() const { return FOwnsObjects; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Appends the record and returns its index; the list keeps it.
    int Add(std::unique_ptr<T> Obj) {
        T* p = Obj.get();
        FOwned.push_back(std::move(Obj));
        FItems.push_back(p);
        Adicionado(*p);
        return Count() - 1;
    }
    // Appends a record: an owning list takes it over, the other only refers to it.
    int Add(T* Obj) {
        if (FOwnsObjects) return Add(std::unique_ptr<T>(Obj));
        FItems.push_back(Obj);
        Adicionado(*Obj);
        return Count() - 1;
    }
    // Creates a record with its defaults, appends it and returns it.
    T* New() {
        auto obj = std::make_unique<T>();
        T* p = obj.get();
        Add(std::move(obj));
        return p;
    }
    void Insert(int Index, std::unique_ptr<T> Obj) {
        if (Index < 0 || Index > Count()) ErroIndice(Index);
        FItems.insert(FItems.begin() + Index, Obj.get());
        FOwned.push_back(std::move(Obj));
    }
    T* Objects(int Index) const {
        if (Index < 0 || Index >= Count()) ErroIndice(Index);
        return FItems[static_cast<size_t>(Index)];
    }
    T* operator[](int Index) const { return Objects(Index); }
    // Replaces the record at Index (the old one is freed when the list owns it).
    void SetObjects(int Index, std::unique_ptr<T> Obj) {
        if (Index < 0 || Index >= Count()) ErroIndice(Index);
        Liberar(FItems[static_cast<size_t>(Index)]);
        FItems[static_cast<size_t>(Index)] = Obj.get();
        FOwned.push_back(std::move(Obj));
    }
    void Delete(int Index) {
        if (Index < 0 || Index >= Count()) ErroIndice(Index);
        T* p = FItems[static_cast<size_t>(Index)];
        FItems.erase(FItems.begin() + Index);
        Liberar(p);
    }
    void Clear() {
        FItems.clear();
        FOwned.clear();
    }
    typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
    typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

protected:
    virtual void Adicionado(T&) {}
    std::vector<T*>& Itens() { return FItems; }

private:
    [[noreturn]] static void ErroIndice(int Index) {
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    }
    void Liberar(T* p) {
        for (auto it = FOwned.begin(); it != FOwned.end(); ++it)
            if (it->get() == p) {
                FOwned.erase(it);
                return;
            }
    }
    bool FOwnsObjects;
    std::vector<T*> FItems;
    std::vector<std::unique_ptr<T>> FOwned;
};

// A tax rate.
class TBrioECFAliquota {
public:
    uint8_t Sequencia = 0;  // 1-based position in its list
    std::string Indice;     // the printer's code of the rate
    double Aliquota = 0;    // percent
    double Total = 0;

    // "T" ICMS or "S" ISS; a lower-case letter is upper-cased, a blank means "T".
    char Tipo() const { return fsTipo; }
    void SetTipo(char Value);  // EBrioECFErro for anything else
    void Assign(const TBrioECFAliquota& AAliquota);
    // Sequencia|Indice|Aliquota|Tipo|Total|
    std::string AsString() const;
    void SetAsString(const std::string& Value);

private:
    char fsTipo = 'T';
};

class TBrioECFAliquotas : public TBrioECFLista<TBrioECFAliquota> {
public:
    using TBrioECFLista::TBrioECFLista;

protected:
    // Only the list that owns the rate numbers it.
    void Adicionado(TBrioECFAliquota& Obj) override {
        if (OwnsObjects()) Obj.Sequencia = static_cast<uint8_t>(Count());
    }
};

// A non-taxed totaliser: "F1", "I1", "N1", "FS1", ...
class TBrioECFTotalizadorNaoTributado {
public:
    std::string Indice;
    double Total = 0;

    char Tipo() const { return fsTipo; }
    void SetTipo(char Value);  // exactly "T" or "S"
    void Assign(const TBrioECFTotalizadorNaoTributado& ATotalizador);
    // Indice|Tipo|Total|
    std::string AsString() const;
    void SetAsString(const std::string& Value);

private:
    char fsTipo = 'T';
};

class TBrioECFTotalizadoresNaoTributados : public TBrioECFLista<TBrioECFTotalizadorNaoTributado> {
public:
    using TBrioECFLista::TBrioECFLista;
};

class TBrioECFFormaPagamento {
public:
    std::string Indice;
    std::string Descricao;
    bool PermiteVinculado = true;
    double Total = 0;
    rtl::TDateTime Data = 0;  // used by the memory-report lists
    std::string TipoDoc;

    // Copies all but TipoDoc.
    void Assign(const TBrioECFFormaPagamento& AFormaPagamento);
    // Indice|Descricao|PermiteVinculado|Total|Data|TipoDoc|
    std::string AsString() const;
    void SetAsString(const std::string& Value);
};

class TBrioECFFormasPagamento : public TBrioECFLista<TBrioECFFormaPagamento> {
public:
    using TBrioECFLista::TBrioECFLista;
    // By date ("YYYYMMDD") and then description, ignoring case.
    void Ordenar();
};

// A kind of management report ("RG").
class TBrioECFRelatorioGerencial {
public:
    std::string Indice;
    std::string Descricao;
    int32_t Contador = 0;

    void Assign(const TBrioECFRelatorioGerencial& ARelatorio);
    // Indice|Descricao|Contador (no closing "|")
    std::string AsString() const;
    void SetAsString(const std::string& Value);
};

class TBrioECFRelatoriosGerenciais : public TBrioECFLista<TBrioECFRelatorioGerencial> {
public:
    using TBrioECFLista::TBrioECFLista;
};

// A kind of non-fiscal receipt ("CNF").
class TBrioECFComprovanteNaoFiscal {
public:
    std::string Indice;
    std::string Descricao;
    bool PermiteVinculado = true;
    std::string FormaPagamento;  // code of the payment form tied to it
    double Total = 0;
    int32_t Contador = 0;

    void Assign(const TBrioECFComprovanteNaoFiscal& AComprovante);
    // Indice|Descricao|PermiteVinculado|FormaPagamento|Total|Contador|
    std::string AsString() const;
    void SetAsString(const std::string& Value);
};

class TBrioECFComprovantesNaoFiscais : public TBrioECFLista<TBrioECFComprovanteNaoFiscal> {
public:
    using TBrioECFLista::TBrioECFLista;
};

class TBrioECFUnidadeMedida {
public:
    std::string Indice;
    std::string Descricao;
};

class TBrioECFUnidadesMedida : public TBrioECFLista<TBrioECFUnidadeMedida> {
public:
    using TBrioECFLista::TBrioECFLista;
};

// The buyer to print on the next coupon.
class TBrioECFConsumidor {
public:
    const std::string& Nome() const { return fsNome; }
    const std::string& Endereco() const { return fsEndereco; }
    const std::string& Documento() const { return fsDocumento; }
    // True once a driver has sent the data, or when nothing is assigned.
    bool Enviado() const { return fsEnviado || !Atribuido(); }
    void SetEnviado(bool Value) { fsEnviado = Value; }
    bool Atribuido() const { return !fsNome.empty() || !fsEndereco.empty() || !fsDocumento.empty(); }

    void AtribuiConsumidor(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco);
    void Zera();

private:
    std::string fsNome;
    std::string fsEndereco;
    std::string fsDocumento;
    bool fsEnviado = false;
};

// Bar-code settings of the component; 0 lets the driver use its model's value.
class TBrioECFConfigBarras {
public:
    bool MostrarCodigo = true;
    int Altura = 0;
    int LarguraLinha = 0;
    int Margem = 0;
};

}  // namespace ecf
