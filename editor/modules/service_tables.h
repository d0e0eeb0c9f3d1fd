// The service tables of the module interface as the host record lists them.
#pragma once

#include "modules/mirelkan_api.h"

extern const DocumentApi kDocumentApi;
extern const EntityApi kEntityApi;
extern const LayerApi kLayerApi;
extern const TransactionApi kTransactionApi;
extern const UiApi kUiApi;
extern const OverlayApi kOverlayApi;
extern const FileApi kFileApi;
extern const ProcessApi kProcessApi;
extern const TableExportApi kTableExportApi;
extern const StoreApi kStoreApi;
extern const SelectionApi kSelectionApi;
extern const StyleApi kStyleApi;
