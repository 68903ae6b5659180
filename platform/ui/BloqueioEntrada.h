#pragma once
// The keyboard and mouse block around a printer wait: while it is on, an
// application-wide filter swallows every key, mouse, wheel and touch event
// before any widget sees it. Lifting it first lets the input queued meanwhile
// arrive, and be swallowed, so nothing typed during the wait acts afterwards.
namespace ui {

void BlockInput(bool bloquear);
bool EntradaBloqueada();

// Blocks for the life of the object; lifted on every way out of the scope.
class TBloqueioEntrada {
public:
    TBloqueioEntrada() { BlockInput(true); }
    ~TBloqueioEntrada() { BlockInput(false); }
    TBloqueioEntrada(const TBloqueioEntrada&) = delete;
    TBloqueioEntrada& operator=(const TBloqueioEntrada&) = delete;
};

// A printer command waiting for its reply. The window system runs meanwhile (the wait window
// paints, a question of the command can be answered), so a step of a typed script would run
// inside the command: it waits for the command's end instead (platform/ui/EntradaRoteiro).
class TComandoEmCurso {
public:
    TComandoEmCurso();
    ~TComandoEmCurso();
    TComandoEmCurso(const TComandoEmCurso&) = delete;
    TComandoEmCurso& operator=(const TComandoEmCurso&) = delete;
};
bool ComandoEmCurso();

}  // namespace ui
