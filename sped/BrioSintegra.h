#pragma once
// Sintegra file component: the records of one file, held in memory until
// GeraArquivo writes them as fixed-width lines.
#include <algorithm>
#include <compare>
#include <cstring>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

enum TVersaoValidador { vv523, vv524 };
enum TVersaoEan { eanIndefinido, ean8, ean12, ean13, ean14 };
enum TTipoReceita { trPropria, trTerceiros, trRessarcimento };

// A text field of a record. A text of up to 31 bytes (nearly every code, number, name and
// document of a file) lives inside the field, with no memory of its own to take and give back: a
// file's records come by the hundred thousand and go all at once. A longer text has a copy of its
// own on the heap. The field reads as a std::string_view, converts to std::string, is assigned
// any text and compares with any text.
class TTextoSintegra {
public:
    TTextoSintegra() noexcept { Vazio(); }
    explicit TTextoSintegra(std::string_view s) {
        Vazio();
        assign(s);
    }
    explicit TTextoSintegra(const char* s) : TTextoSintegra(std::string_view(s)) {}
    explicit TTextoSintegra(const std::string& s) : TTextoSintegra(std::string_view(s)) {}
    TTextoSintegra(const TTextoSintegra& o) {
        if (o.Longo()) {
            Vazio();
            assign(o.Vista());
        } else {
            std::memcpy(F, o.F, sizeof F);
        }
    }
    TTextoSintegra(TTextoSintegra&& o) noexcept {
        std::memcpy(F, o.F, sizeof F);
        o.Vazio();
    }
    ~TTextoSintegra() {
        if (Longo()) delete[] Memoria();
    }
    TTextoSintegra& operator=(const TTextoSintegra& o) {
        if (this == &o) return *this;
        if (o.Longo()) return assign(o.Vista());
        if (Longo()) delete[] Memoria();
        std::memcpy(F, o.F, sizeof F);
        return *this;
    }
    TTextoSintegra& operator=(TTextoSintegra&& o) noexcept {
        if (this != &o) {
            if (Longo()) delete[] Memoria();
            std::memcpy(F, o.F, sizeof F);
            o.Vazio();
        }
        return *this;
    }
    TTextoSintegra& operator=(std::string_view s) { return assign(s); }
    TTextoSintegra& operator=(const char* s) { return assign(std::string_view(s)); }
    TTextoSintegra& operator=(const std::string& s) { return assign(std::string_view(s)); }

    TTextoSintegra& assign(std::string_view s) { return assign(s.data(), s.size()); }
    TTextoSintegra& assign(const char* s, size_t n) {
        if (n <= kCurto) {
            // A long text's memory is given back once the bytes, which may lie in it, are copied.
            char* antiga = Longo() ? Memoria() : nullptr;
            char curto[kCurto + 1] = {};
            if (n > 0) std::memcpy(curto, s, n);  // an empty view may have no bytes at all
            curto[kCurto] = static_cast<char>(kCurto - n);
            std::memcpy(F, curto, sizeof F);
            delete[] antiga;
        } else {
            char* nova = new char[n + 1];
            std::memcpy(nova, s, n);
            nova[n] = '\0';
            if (Longo()) delete[] Memoria();
            std::memcpy(F, &nova, sizeof nova);
            std::memcpy(F + sizeof nova, &n, sizeof n);
            F[kCurto] = static_cast<char>(kLongo);
        }
        return *this;
    }
    TTextoSintegra& operator+=(std::string_view s) { return assign(std::string(Vista()).append(s)); }
    void clear() noexcept {
        if (Longo()) delete[] Memoria();
        Vazio();
    }

    const char* data() const noexcept { return Longo() ? Memoria() : F; }
    const char* c_str() const noexcept { return data(); }
    size_t size() const noexcept {
        if (!Longo()) return kCurto - static_cast<unsigned char>(F[kCurto]);
        size_t n;
        std::memcpy(&n, F + sizeof(char*), sizeof n);
        return n;
    }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    std::string substr(size_t de, size_t n = std::string::npos) const { return std::string(Vista().substr(de, n)); }

    std::string_view Vista() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return Vista(); }
    operator std::string() const { return std::string(Vista()); }

    // The same bytes are the same text; different bytes, a different one unless either is long.
    [[gnu::always_inline]] friend bool operator==(const TTextoSintegra& a, const TTextoSintegra& b) noexcept {
        if (std::memcmp(a.F, b.F, sizeof F) == 0) return true;
        return (a.Longo() || b.Longo()) && a.Vista() == b.Vista();
    }
    friend bool operator==(const TTextoSintegra& a, std::string_view b) noexcept { return a.Vista() == b; }
    friend std::strong_ordering operator<=>(const TTextoSintegra& a, const TTextoSintegra& b) noexcept {
        return a.Vista() <=> b.Vista();
    }
    friend std::strong_ordering operator<=>(const TTextoSintegra& a, std::string_view b) noexcept {
        return a.Vista() <=> b;
    }
    friend std::string operator+(const TTextoSintegra& a, const TTextoSintegra& b) {
        return std::string(a.Vista()).append(b.Vista());
    }
    friend std::string operator+(const TTextoSintegra& a, std::string_view b) {
        return std::string(a.Vista()).append(b);
    }
    friend std::string operator+(std::string_view a, const TTextoSintegra& b) {
        return std::string(a).append(b.Vista());
    }
    template <class Saida>
    friend auto operator<<(Saida& saida, const TTextoSintegra& t) -> decltype(saida << std::string_view()) {
        return saida << t.Vista();
    }

private:
    // The bytes of a short text and zeros after them, then (31 - its size) in the last byte, which
    // is so the text's closing zero when it takes all 31; a long text keeps its memory and its
    // size in the first bytes and kLongo in the last.
    static constexpr size_t kCurto = 31;
    static constexpr unsigned char kLongo = 0x80;
    bool Longo() const noexcept { return static_cast<unsigned char>(F[kCurto]) == kLongo; }
    char* Memoria() const noexcept {
        char* p;
        std::memcpy(&p, F, sizeof p);
        return p;
    }
    // Past a short text, zeros: two short texts are equal when their bytes are.
    void Vazio() noexcept {
        std::memset(F, 0, sizeof F);
        F[kCurto] = static_cast<char>(kCurto);
    }
    char F[kCurto + 1];
};
static_assert(sizeof(TTextoSintegra) == 32);

template <>
struct std::hash<TTextoSintegra> {
    size_t operator()(const TTextoSintegra& t) const noexcept { return std::hash<std::string_view>()(t.Vista()); }
};

// Base of every record: records are owned and destroyed through their lists.
//
// A file's records come by the thousand and go all at once, when it is written: they are carved
// one after another out of large blocks of their thread, and a block goes back to the heap when
// its last record is destroyed (a record destroyed right after it was made, such as a repeated
// code a list drops, gives its room back at once).
class TRegistroSintegra {
public:
    TRegistroSintegra() = default;
    TRegistroSintegra(const TRegistroSintegra&) = default;
    TRegistroSintegra& operator=(const TRegistroSintegra&) = default;
    virtual ~TRegistroSintegra();

    static void* operator new(std::size_t tamanho);
    // `tamanho` is the size of the record's own class, as given to operator new.
    static void operator delete(void* registro, std::size_t tamanho) noexcept;
    static void* operator new(std::size_t, void* lugar) noexcept { return lugar; }
    static void operator delete(void*, void*) noexcept {}
};

// Raises the list index error.
[[noreturn]] void SintegraErroIndice(int index, int count);

// Owning list of records in insertion order. An item can be handed over to
// another owner (Entregar); the list then only refers to it.
template <class T>
class TListaSintegra {
public:
    TListaSintegra() = default;
    TListaSintegra(const TListaSintegra&) = delete;
    TListaSintegra& operator=(const TListaSintegra&) = delete;

    int Count() const { return static_cast<int>(FItens.size()); }
    bool Vazia() const { return FItens.empty(); }

    // Takes ownership; returns the index of the record (which is no longer there when the list
    // was full and its owner took its records out).
    int Add(std::unique_ptr<T> registro) {
        T* ref = registro.get();
        FItens.push_back(Item{std::move(registro), ref});
        const int i = Count() - 1;
        if (FLimite != 0 && FItens.size() >= FLimite && FCheia) FCheia();
        return i;
    }
    // From `limite` records on (0: no limit), every Add calls `cheia`, which may take the records
    // out of the list (the writer writes them ahead).
    void AoEncher(size_t limite, std::function<void()> cheia) {
        FLimite = limite;
        FCheia = std::move(cheia);
    }
    T* GetObject(int index) const { return FItens[Verifica(index)].Ref; }
    T* Objects(int index) const { return GetObject(index); }
    T* operator[](int index) const { return GetObject(index); }
    // Puts the record at that position; the one that stood there is destroyed
    // when the list owned it.
    void SetObject(int index, std::unique_ptr<T> registro) {
        Item& item = FItens[Verifica(index)];
        item.Ref = registro.get();
        item.Proprio = std::move(registro);
    }
    void Clear() { FItens.clear(); }
    // Passes each record to `f` in order, destroying each one the list owns right after, while its
    // memory is still at hand. The list is empty afterwards, also when `f` throws.
    template <class F>
    void Consome(F f) {
        try {
            for (Item& item : FItens) {
                f(static_cast<const T&>(*item.Ref));
                item.Proprio.reset();
            }
        } catch (...) {
            FItens.clear();
            throw;
        }
        FItens.clear();
    }

    // As Consome, for the records from `de` to before `ate`; the list keeps their places (Clear
    // drops them). Ranges apart may be consumed on threads apart.
    template <class F>
    void ConsomeFaixa(size_t de, size_t ate, F f) {
        for (size_t i = de; i < ate; ++i) {
            f(static_cast<const T&>(*FItens[i].Ref));
            FItens[i].Proprio.reset();
        }
    }

    // Hands the record at `index` to a new owner; the list keeps referring to it.
    std::unique_ptr<T> Entregar(int index) { return std::move(FItens[Verifica(index)].Proprio); }

    template <class Menor>
    void Ordenar(Menor menor) {
        std::stable_sort(FItens.begin(), FItens.end(),
                         [&](const Item& a, const Item& b) { return menor(*a.Ref, *b.Ref); });
    }

    // Iteration over the records.
    class Iterador {
    public:
        Iterador(const TListaSintegra* lista, size_t i) : FLista(lista), FI(i) {}
        T& operator*() const { return *FLista->FItens[FI].Ref; }
        Iterador& operator++() { ++FI; return *this; }
        bool operator!=(const Iterador& o) const { return FI != o.FI; }

    private:
        const TListaSintegra* FLista;
        size_t FI;
    };
    Iterador begin() const { return Iterador(this, 0); }
    Iterador end() const { return Iterador(this, FItens.size()); }

protected:
    size_t Verifica(int index) const {
        if (index < 0 || index >= Count()) SintegraErroIndice(index, Count());
        return static_cast<size_t>(index);
    }
    struct Item {
        std::unique_ptr<T> Proprio;
        T* Ref;
    };
    std::vector<Item> FItens;
    size_t FLimite = 0;
    std::function<void()> FCheia;
};

// A list that keeps one record per `Codigo`: adding a code already there returns the index of
// the first one and drops the new record. The codes are found through a hash index.
template <class T>
class TListaPorCodigo : public TListaSintegra<T> {
public:
    int Add(std::unique_ptr<T> registro) {
        if (FIndexados != this->FItens.size()) Reindexa();  // cleared or changed elsewhere
        const auto it = FPorCodigo.find(registro->Codigo);
        if (it != FPorCodigo.end()) {
            if (it->second < this->Count() && this->FItens[static_cast<size_t>(it->second)].Ref->Codigo == it->first)
                return it->second;
            Reindexa();
            if (const auto de = FPorCodigo.find(registro->Codigo); de != FPorCodigo.end()) return de->second;
        }
        const TCodigo codigo = registro->Codigo;
        const int i = TListaSintegra<T>::Add(std::move(registro));
        FPorCodigo.emplace(codigo, i);
        ++FIndexados;
        return i;
    }

private:
    using TCodigo = std::decay_t<decltype(std::declval<T&>().Codigo)>;
    void Reindexa() {
        FPorCodigo.clear();
        for (size_t i = 0; i < this->FItens.size(); ++i)
            FPorCodigo.emplace(this->FItens[i].Ref->Codigo, static_cast<int>(i));
        FIndexados = this->FItens.size();
    }
    std::unordered_map<TCodigo, int> FPorCodigo;
    size_t FIndexados = 0;
};

class TRegistro10 : public TRegistroSintegra {
public:
    TTextoSintegra CNPJ;
    TTextoSintegra Inscricao;
    TTextoSintegra RazaoSocial;
    TTextoSintegra Cidade;
    TTextoSintegra Estado;
    TTextoSintegra Telefone;
    rtl::TDateTime DataInicial = 0;
    rtl::TDateTime DataFinal = 0;
    TTextoSintegra CodigoConvenio;
    TTextoSintegra NaturezaInformacoes;
    TTextoSintegra FinalidadeArquivo;
};

class TRegistro11 : public TRegistroSintegra {
public:
    TTextoSintegra Endereco;
    TTextoSintegra Numero;
    TTextoSintegra Complemento;
    TTextoSintegra Bairro;
    TTextoSintegra Cep;
    TTextoSintegra Responsavel;
    TTextoSintegra Telefone;
};

class TRegistro54 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra CFOP;
    TTextoSintegra CST;
    int NumeroItem = 0;
    TTextoSintegra Codigo;
    TTextoSintegra Descricao;
    double Quantidade = 0;
    double Valor = 0;
    double ValorDescontoDespesa = 0;
    double BasedeCalculo = 0;
    double BaseST = 0;
    double ValorIpi = 0;
    double Aliquota = 0;
};
class TRegistros54 : public TListaSintegra<TRegistro54> {};

class TRegistro56 : public TRegistroSintegra {
public:
    TTextoSintegra Cnpj;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra Cfop;
    TTextoSintegra Cst;
    int NumeroItem = 0;
    TTextoSintegra Codigo;
    TTextoSintegra TipoOperacao;
    TTextoSintegra CnpjConcessionaria;
    double Ipi = 0;
    TTextoSintegra Chassi;
};
class TRegistros56 : public TListaSintegra<TRegistro56> {};

class TRegistro50 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra UF;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra Cfop;
    TTextoSintegra EmissorDocumento;
    double ValorContabil = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
    TTextoSintegra Situacao;
    // Owned lists of the document; the writer takes the 54 and 56 lines from
    // the component's own lists.
    TRegistros54 Registros54;
    TRegistros56 Registros56;
};
class TRegistros50 : public TListaSintegra<TRegistro50> {};

class TRegistro51 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra Estado;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra CFOP;
    double ValorContabil = 0;
    double ValorIpi = 0;
    double ValorOutras = 0;
    double ValorIsentas = 0;
    TTextoSintegra Situacao;
};
class TRegistros51 : public TListaSintegra<TRegistro51> {};

class TRegistro53 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra Estado;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra CFOP;
    TTextoSintegra Emitente;
    double BaseST = 0;
    double IcmsRetido = 0;
    double Despesas = 0;
    TTextoSintegra Situacao;
    TTextoSintegra CodigoAntecipacao;
};
class TRegistros53 : public TListaSintegra<TRegistro53> {};

class TRegistro55 : public TRegistroSintegra {
public:
    TTextoSintegra CNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataPagamento = 0;
    TTextoSintegra UF;
    TTextoSintegra UFFavorecida;
    int Banco = 0;
    int Agencia = 0;
    TTextoSintegra Numero;
    double Valor = 0;
    rtl::TDateTime Vencimento = 0;
    TTextoSintegra MesAno;
    TTextoSintegra NumeroConvenio;
};
class TRegistros55 : public TListaSintegra<TRegistro55> {};

class TRegistro60A : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    TTextoSintegra NumSerie;
    TTextoSintegra StAliquota;
    double Valor = 0;
};
class TRegistros60A : public TListaSintegra<TRegistro60A> {};

class TRegistro60D : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    TTextoSintegra NumSerie;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    TTextoSintegra StAliquota;
    double ValorIcms = 0;
};
class TRegistros60D : public TListaSintegra<TRegistro60D> {};

class TRegistro60I : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    TTextoSintegra NumSerie;
    TTextoSintegra ModeloDoc;
    TTextoSintegra Cupom;
    int Item = 0;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    TTextoSintegra StAliquota;
    double ValorIcms = 0;
};
class TRegistros60I : public TListaSintegra<TRegistro60I> {};

class TRegistro60M : public TRegistroSintegra {
public:
    // Owned: the day's 60A, 60D and 60I records.
    TRegistros60A Regs60A;
    TRegistros60D Regs60D;
    TRegistros60I Regs60I;
    rtl::TDateTime Emissao = 0;
    TTextoSintegra NumSerie;
    int NumOrdem = 0;
    TTextoSintegra ModeloDoc;
    int CooInicial = 0;
    int CooFinal = 0;
    int CRZ = 0;
    int CRO = 0;
    double VendaBruta = 0;
    double ValorGT = 0;
};
class TRegistros60M : public TListaSintegra<TRegistro60M> {};

class TRegistro60R : public TRegistroSintegra {
public:
    TTextoSintegra MesAno;
    TTextoSintegra Codigo;
    double Qtd = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    TTextoSintegra Aliquota;
};
class TRegistros60R : public TListaSintegra<TRegistro60R> {};

class TRegistro61 : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra SubSerie;
    int NumOrdemInicial = 0;
    int NumOrdemFinal = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    double ValorIcms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
};
class TRegistros61 : public TListaSintegra<TRegistro61> {};

class TRegistro61R : public TRegistroSintegra {
public:
    TTextoSintegra MesAno;
    TTextoSintegra Codigo;
    double Qtd = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    double Aliquota = 0;
};
class TRegistros61R : public TListaSintegra<TRegistro61R> {};

class TRegistro70 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra UF;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra SubSerie;
    TTextoSintegra Numero;
    TTextoSintegra Cfop;
    double ValorContabil = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    TTextoSintegra CifFobOutros;
    TTextoSintegra Situacao;
};
class TRegistros70 : public TListaSintegra<TRegistro70> {};

class TRegistro71 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra SubSerie;
    TTextoSintegra Numero;
    TTextoSintegra UF;
    TTextoSintegra CPFCNPJNF;
    TTextoSintegra InscricaoNF;
    rtl::TDateTime DataNF = 0;
    TTextoSintegra ModeloNF;
    TTextoSintegra SerieNF;
    TTextoSintegra NumeroNF;
    TTextoSintegra UFNF;
    double ValorNF = 0;
};
class TRegistros71 : public TListaSintegra<TRegistro71> {};

class TRegistro74 : public TRegistroSintegra {
public:
    rtl::TDateTime Data = 0;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double ValorProduto = 0;
    TTextoSintegra CodigoPosse;
    TTextoSintegra CNPJPossuidor;
    TTextoSintegra InscricaoPossuidor;
    TTextoSintegra UFPossuidor;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros74 : public TListaPorCodigo<TRegistro74> {};

class TRegistro75 : public TRegistroSintegra {
public:
    rtl::TDateTime DataInicial = 0;
    rtl::TDateTime DataFinal = 0;
    TTextoSintegra Codigo;
    TTextoSintegra NCM;
    TTextoSintegra Descricao;
    TTextoSintegra Unidade;
    double AliquotaIpi = 0;
    double AliquotaICMS = 0;
    double Reducao = 0;
    double BaseST = 0;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros75 : public TListaPorCodigo<TRegistro75> {};

class TRegistro76 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    int Modelo = 0;
    TTextoSintegra Serie;
    TTextoSintegra SubSerie;
    int Numero = 0;
    TTextoSintegra Cfop;
    TTipoReceita TipoReceita = trPropria;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra Uf;
    double ValorTotal = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    int Aliquota = 0;
    TTextoSintegra Situacao;
};
class TRegistros76 : public TListaSintegra<TRegistro76> {};

class TRegistro77 : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    int Modelo = 0;
    TTextoSintegra Serie;
    TTextoSintegra SubSerie;
    int Numero = 0;
    TTextoSintegra Cfop;
    TTipoReceita TipoReceita = trPropria;
    int NumeroItem = 0;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double ValorServico = 0;
    double ValorDesconto = 0;
    double BaseDeCalculo = 0;
    int Aliquota = 0;
    TTextoSintegra CNPJMF;
    int NumeroTerminal = 0;
};
class TRegistros77 : public TListaSintegra<TRegistro77> {};

class TRegistro85 : public TRegistroSintegra {
public:
    TTextoSintegra Declaracao;
    rtl::TDateTime DataDeclaracao = 0;
    TTextoSintegra NaturezaExportacao;
    TTextoSintegra RegistroExportacao;
    rtl::TDateTime DataRegistro = 0;
    TTextoSintegra Conhecimento;
    rtl::TDateTime DataConhecimento = 0;
    TTextoSintegra TipoConhecimento;
    TTextoSintegra Pais;
    rtl::TDateTime DataAverbacao = 0;
    TTextoSintegra NumeroNotaFiscal;
    rtl::TDateTime DataNotaFiscal = 0;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
};
class TRegistros85 : public TListaSintegra<TRegistro85> {};

class TRegistro86 : public TRegistroSintegra {
public:
    TTextoSintegra RegistroExportacao;
    rtl::TDateTime DataRegistro = 0;
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    TTextoSintegra UF;
    TTextoSintegra NumeroNotaFiscal;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double ValorUnitario = 0;
    double ValorTotalProduto = 0;
    TTextoSintegra Relacionamento;
};
class TRegistros86 : public TListaSintegra<TRegistro86> {};

class TRegistro88Ean : public TRegistroSintegra {
public:
    TVersaoEan VersaoEan = eanIndefinido;
    int64_t Codigo = 0;
    TTextoSintegra Descricao;
    TTextoSintegra Unidade;
    TTextoSintegra CodigoBarras;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros88Ean : public TListaPorCodigo<TRegistro88Ean> {};

class TRegistro88EC : public TRegistroSintegra {
public:
    TTextoSintegra NomeContabilista;
    TTextoSintegra CPFContabilista;
    TTextoSintegra CRCContabilista;
    TTextoSintegra TelefoneContabilista;
    TTextoSintegra EmailContabilista;
    int AlteraContabilista = 0;
};

class TRegistro88SF : public TRegistroSintegra {
public:
    TTextoSintegra NomeEmpresa;
    TTextoSintegra CNPJEmpresa;
    TTextoSintegra CPFTecnico;
    TTextoSintegra TelefoneEmpresa;
    TTextoSintegra EmailEmpresa;
    int AlteraEmpresa = 0;
};

class TRegistro88C : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra CFOP;
    int NumeroItem = 0;
    TTextoSintegra Codigo;
    double Quantidade = 0;
    double BaseST = 0;
    double ValorIcmsSTRepassar = 0;
    double ValorIcmsSTComplementar = 0;
    double BasedeCalculoRetencao = 0;
    double ValorParcelaImpostoRetido = 0;
};
class TRegistros88C : public TListaSintegra<TRegistro88C> {};

class TRegistro88D : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    TTextoSintegra UF;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra EmissorDocumento;
    rtl::TDateTime DataDocumento = 0;
    rtl::TDateTime DataSaidaEntrada = 0;
    TTextoSintegra CNPJLocalSaida;
    TTextoSintegra UFLocalSaida;
    TTextoSintegra IeLocalSaida;
    TTextoSintegra CNPJLocalEntrega;
    TTextoSintegra UFLocalEntrega;
    TTextoSintegra IeLocalEntrega;
};
class TRegistros88D : public TListaSintegra<TRegistro88D> {};

class TRegistro88E : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    TTextoSintegra Inscricao;
    TTextoSintegra CodigoInformate;
    TTextoSintegra CodigoSefaz;
};
class TRegistros88E : public TListaSintegra<TRegistro88E> {};

class TRegistro88T : public TRegistroSintegra {
public:
    TTextoSintegra CPFCNPJ;
    rtl::TDateTime DataDocumento = 0;
    TTextoSintegra UF;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra EmissorDocumento;
    TTextoSintegra CifFob;
    TTextoSintegra CPFCNPJFrete;
    TTextoSintegra UFFrete;
    TTextoSintegra IeFrete;
    int Modal = 0;
    TTextoSintegra Placa1;
    TTextoSintegra UFPlaca1;
    TTextoSintegra Placa2;
    TTextoSintegra UFPlaca2;
    TTextoSintegra Placa3;
    TTextoSintegra UFPlaca3;
};
class TRegistros88T : public TListaSintegra<TRegistro88T> {};

class TRegistro88SP02 : public TRegistroSintegra {
public:
    rtl::TDateTime DataEstoque = 0;
    TTextoSintegra CodProduto;
    TTextoSintegra Descricao;
    TTextoSintegra UnidadeMedida;
    double Quantidade = 0;
    double ValorUnitario = 0;
    double ValorTotal = 0;
    TTextoSintegra CodigoPosse;
    TTextoSintegra Cnpj;
    TTextoSintegra Ie;
    TTextoSintegra Uf;
};
class TRegistros88SP02 : public TListaSintegra<TRegistro88SP02> {};

class TRegistro88SP03 : public TRegistroSintegra {
public:
    TTextoSintegra Cnpj;
    TTextoSintegra Ie;
    rtl::TDateTime DataRecebimento = 0;
    TTextoSintegra Uf;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra Cfop;
    TTextoSintegra Emitente;
    double ValorTotal = 0;
    double BaseCalculo = 0;
    double ValorIcms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
    TTextoSintegra Situacao;
    TTextoSintegra BeneficioFiscal;
    double AliquotaInterna = 0;
    rtl::TDateTime DataEmissao = 0;
    TTextoSintegra MicroEmpresa;
};
class TRegistros88SP03 : public TListaSintegra<TRegistro88SP03> {};

class TRegistro88STES : public TRegistroSintegra {
public:
    TTextoSintegra CNPJ;
    rtl::TDateTime DataInventario = 0;
    TTextoSintegra CodigoProduto;
    double Quantidade = 0;
    double VlrICMSST = 0;
    double VlrICMSOP = 0;
};
class TRegistros88STES : public TListaSintegra<TRegistro88STES> {};

class TRegistro88STITNF : public TRegistroSintegra {
public:
    TTextoSintegra CNPJ;
    TTextoSintegra Modelo;
    TTextoSintegra Serie;
    TTextoSintegra Numero;
    TTextoSintegra CFOP;
    TTextoSintegra CST;
    int NumeroItem = 0;
    rtl::TDateTime DataEntrada = 0;
    TTextoSintegra CodigoProduto;
    double Quantidade = 0;
    double VlrProduto = 0;
    double ValorDesconto = 0;
    double BaseICMSOP = 0;
    double BaseICMSST = 0;
    double AliquotaICMSST = 0;
    double AliquotaICMSOP = 0;
    double VlrIPI = 0;
};
class TRegistros88STITNF : public TListaSintegra<TRegistro88STITNF> {};

// The Sintegra writer: callers fill Registro10/11 (and 88EC/88SF when
// wanted), add records to the lists and call GeraArquivo.
//
// The lists that grow with the month (50, 54, 60D and 60I) keep at most RegistrosEmMemoria()
// records: past that their lines are written ahead, in the order they came, to temporary files
// that GeraArquivo takes in their places (a 60D or 60I after its day's 60M and 60A, a 54 before
// its 56), so the memory used does not grow with the number of records.
class TBrioSintegra {
public:
    TBrioSintegra();
    ~TBrioSintegra();
    TBrioSintegra(const TBrioSintegra&) = delete;
    TBrioSintegra& operator=(const TBrioSintegra&) = delete;

    std::string FileName;
    TVersaoValidador VersaoValidador = vv524;
    std::string Versao() const { return "0.9.0a"; }
    bool Informa88SME = false;
    bool Informa88SMS = false;
    bool Informa88EAN = false;
    bool Informa88C = false;
    bool InformaSapiMG = false;

    TRegistro10& Registro10() { return FRegistro10; }
    TRegistro11& Registro11() { return FRegistro11; }
    TRegistros50& Registros50() { return FRegistros50; }
    TRegistros51& Registros51() { return FRegistros51; }
    TRegistros53& Registros53() { return FRegistros53; }
    TRegistros54& Registros54() { return FRegistros54; }
    TRegistros55& Registros55() { return FRegistros55; }
    TRegistros56& Registros56() { return FRegistros56; }
    TRegistros60M& Registros60M() { return FRegistros60M; }
    TRegistros60A& Registros60A() { return FRegistros60A; }
    TRegistros60D& Registros60D() { return FRegistros60D; }
    TRegistros60I& Registros60I() { return FRegistros60I; }
    TRegistros60R& Registros60R() { return FRegistros60R; }
    TRegistros61& Registros61() { return FRegistros61; }
    TRegistros61R& Registros61R() { return FRegistros61R; }
    TRegistros70& Registros70() { return FRegistros70; }
    TRegistros71& Registros71() { return FRegistros71; }
    TRegistros74& Registros74() { return FRegistros74; }
    TRegistros75& Registros75() { return FRegistros75; }
    TRegistros76& Registros76() { return FRegistros76; }
    TRegistros77& Registros77() { return FRegistros77; }
    TRegistros85& Registros85() { return FRegistros85; }
    TRegistros86& Registros86() { return FRegistros86; }
    TRegistros88Ean& Registros88Ean() { return FRegistros88Ean; }
    TRegistro88EC& Registro88EC() { return FRegistro88EC; }
    TRegistro88SF& Registro88SF() { return FRegistro88SF; }
    TRegistros88C& Registros88C() { return FRegistros88C; }
    TRegistros88D& Registros88D() { return FRegistros88D; }
    TRegistros88E& Registros88E() { return FRegistros88E; }
    TRegistros88T& Registros88T() { return FRegistros88T; }
    TRegistros88SP02& Registros88SP02() { return FRegistros88SP02; }
    TRegistros88SP03& Registros88SP03() { return FRegistros88SP03; }
    TRegistros88STES& Registros88STES() { return FRegistros88STES; }
    TRegistros88STITNF& Registros88STITNF() { return FRegistros88STITNF; }
    bool Ativo() const { return FAtivo; }

    // Writes the file named by FileName and empties the lists, also when
    // writing fails once the file is open.
    void GeraArquivo();
    // Empties every list; the single records keep their values.
    void LimparRegistros();

    // The records each growing list keeps before its lines are written ahead (at least 1).
    size_t RegistrosEmMemoria() const { return FEmMemoria; }
    void SetRegistrosEmMemoria(size_t registros);

    // Lines written ahead, waiting for GeraArquivo (defined with the writer).
    struct TAdiantadas;

private:
    void Adianta50();
    void Adianta54();
    void Adianta60D();
    void Adianta60I();
    size_t FEmMemoria = 8192;
    std::unique_ptr<TAdiantadas> FAdiantadas;
    TRegistro10 FRegistro10;
    TRegistro11 FRegistro11;
    TRegistros50 FRegistros50;
    TRegistros51 FRegistros51;
    TRegistros53 FRegistros53;
    TRegistros54 FRegistros54;
    TRegistros55 FRegistros55;
    TRegistros56 FRegistros56;
    TRegistros60M FRegistros60M;
    TRegistros60A FRegistros60A;
    TRegistros60D FRegistros60D;
    TRegistros60I FRegistros60I;
    TRegistros60R FRegistros60R;
    TRegistros61 FRegistros61;
    TRegistros61R FRegistros61R;
    TRegistros70 FRegistros70;
    TRegistros71 FRegistros71;
    TRegistros74 FRegistros74;
    TRegistros75 FRegistros75;
    TRegistros76 FRegistros76;
    TRegistros77 FRegistros77;
    TRegistros85 FRegistros85;
    TRegistros86 FRegistros86;
    TRegistros88Ean FRegistros88Ean;
    TRegistro88EC FRegistro88EC;
    TRegistro88SF FRegistro88SF;
    TRegistros88C FRegistros88C;
    TRegistros88D FRegistros88D;
    TRegistros88E FRegistros88E;
    TRegistros88T FRegistros88T;
    TRegistros88SP02 FRegistros88SP02;
    TRegistros88SP03 FRegistros88SP03;
    TRegistros88STES FRegistros88STES;
    TRegistros88STITNF FRegistros88STITNF;
    bool FAtivo = false;
};
