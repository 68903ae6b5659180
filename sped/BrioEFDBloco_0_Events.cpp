/*
 * Passes the write handlers of block 0 from the component to the block that uses them. Each setter
 * first stores the handler in its own field and then, if there is an owner, copies it to the field
 * of the same event in the owner's Bloco_0. The flow is one way and happens only at the moment of
 * setting: a handler assigned directly on the block does not show up here, and nothing sends the
 * stored ones again if the owner replaces its block.
 */
#include "sped/BrioEFDBloco_0_Events.h"

#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioSpedFiscal.h"

namespace sped {

// Only stores the pointer and does not call the owner, so it can run while AOwner is still being
// constructed. AOwner may be null.
TEventsBloco_0::TEventsBloco_0(TBrioSPEDFiscal* AOwner) : FOwner(AOwner) {}

void TEventsBloco_0::SetOnBeforeWriteRegistro0200(TWriteRegistroEvent Value) {
    // Value is moved from here, so the next line must copy from the field and not from Value.
    FOnBeforeWriteRegistro0200 = std::move(Value);
    // Without an owner the handler is just kept. With one, its Bloco_0() must already exist, since
    // the result is used unchecked.
    if (FOwner) FOwner->Bloco_0()->OnBeforeWriteRegistro0200 = FOnBeforeWriteRegistro0200;
}

void TEventsBloco_0::SetOnBeforeWriteRegistro0206(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistro0206 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnBeforeWriteRegistro0206 = FOnBeforeWriteRegistro0206;
}

void TEventsBloco_0::SetOnBeforeWriteRegistro0500(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistro0500 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnBeforeWriteRegistro0500 = FOnBeforeWriteRegistro0500;
}

void TEventsBloco_0::SetOnBeforeWriteRegistro0600(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistro0600 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnBeforeWriteRegistro0600 = FOnBeforeWriteRegistro0600;
}

void TEventsBloco_0::SetOnBeforeWriteRegistro0990(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistro0990 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnBeforeWriteRegistro0990 = FOnBeforeWriteRegistro0990;
}

// An empty Value is passed on like any other, which is how a handler is removed from both places.
void TEventsBloco_0::SetOnWriteRegistro0200(TWriteRegistroEvent Value) {
    FOnWriteRegistro0200 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnWriteRegistro0200 = FOnWriteRegistro0200;
}

void TEventsBloco_0::SetOnWriteRegistro0206(TWriteRegistroEvent Value) {
    FOnWriteRegistro0206 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnWriteRegistro0206 = FOnWriteRegistro0206;
}

void TEventsBloco_0::SetOnWriteRegistro0500(TWriteRegistroEvent Value) {
    FOnWriteRegistro0500 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnWriteRegistro0500 = FOnWriteRegistro0500;
}

void TEventsBloco_0::SetOnWriteRegistro0600(TWriteRegistroEvent Value) {
    FOnWriteRegistro0600 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnWriteRegistro0600 = FOnWriteRegistro0600;
}

// 0990 is a member of the block itself and not of TRegistro0001, but its handlers travel the same
// way as those of the tables.
void TEventsBloco_0::SetOnWriteRegistro0990(TWriteRegistroEvent Value) {
    FOnWriteRegistro0990 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnWriteRegistro0990 = FOnWriteRegistro0990;
}

void TEventsBloco_0::SetOnAfterWriteRegistro0200(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistro0200 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnAfterWriteRegistro0200 = FOnAfterWriteRegistro0200;
}

void TEventsBloco_0::SetOnAfterWriteRegistro0206(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistro0206 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnAfterWriteRegistro0206 = FOnAfterWriteRegistro0206;
}

void TEventsBloco_0::SetOnAfterWriteRegistro0500(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistro0500 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnAfterWriteRegistro0500 = FOnAfterWriteRegistro0500;
}

void TEventsBloco_0::SetOnAfterWriteRegistro0600(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistro0600 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnAfterWriteRegistro0600 = FOnAfterWriteRegistro0600;
}

// Changes the slot of this one event; the other two slots of 0990 keep their handlers.
void TEventsBloco_0::SetOnAfterWriteRegistro0990(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistro0990 = std::move(Value);
    if (FOwner) FOwner->Bloco_0()->OnAfterWriteRegistro0990 = FOnAfterWriteRegistro0990;
}

}  // namespace sped
