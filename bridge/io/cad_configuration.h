// Settings shared by every reader and every writer.
#pragma once

namespace ostrel::io {

class CadReaderConfiguration {
public:
    virtual ~CadReaderConfiguration() = default;
    // Catch the failure of one record, notify it as an error and go on.
    bool Failsafe = true;
    bool KeepUnknownEntities = false;
    bool KeepUnknownNonGraphicalObjects = false;
    bool IgnoreProxyGraphics = true;
};

class CadWriterConfiguration {
public:
    virtual ~CadWriterConfiguration() = default;
    bool CloseStream = true;
    bool ResetDxfClasses = false;
    bool UpdateDimensionsInBlocks = false;
    bool UpdateDimensionsInModel = false;
    bool WriteACISData = true;
    bool WriteDynamicBlockData = false;
    bool WriteShapes = false;
    bool WriteXData = true;
    bool WriteXRecords = true;
};

} // namespace ostrel::io
