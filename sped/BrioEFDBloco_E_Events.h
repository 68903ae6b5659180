/*
 * Keeps three handlers for the closing register E990 and passes them on to the block E object of
 * the owning component. The getters return the copy stored here, not the one in the block.
 */
#pragma once
// Write events of block E that a handler may bind on the component.
#include <string>

#include "sped/BrioTXTClass.h"

namespace sped {

class TBrioSPEDFiscal;

class TEventsBloco_E {
public:
    explicit TEventsBloco_E(TBrioSPEDFiscal* AOwner);
    TEventsBloco_E(const TEventsBloco_E&) = delete;
    TEventsBloco_E& operator=(const TEventsBloco_E&) = delete;
    TBrioSPEDFiscal* Owner() const { return FOwner; }
    std::string Name() const { return "EventsBloco_E"; }
    const TWriteRegistroEvent& OnBeforeWriteRegistroE990() const { return FOnBeforeWriteRegistroE990; }
    void SetOnBeforeWriteRegistroE990(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroE990() const { return FOnWriteRegistroE990; }
    void SetOnWriteRegistroE990(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroE990() const { return FOnAfterWriteRegistroE990; }
    void SetOnAfterWriteRegistroE990(TWriteRegistroEvent Value);

private:
    // Not owned, and may be null: the setters then only store the handler and nothing reaches a
    // block.
    TBrioSPEDFiscal* FOwner;
    TWriteRegistroEvent FOnBeforeWriteRegistroE990;
    TWriteRegistroEvent FOnWriteRegistroE990;
    TWriteRegistroEvent FOnAfterWriteRegistroE990;
};

}  // namespace sped
