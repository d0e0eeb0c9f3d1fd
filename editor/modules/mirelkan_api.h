/* The MIRELKAN module interface, version 1.20: the host record, the sixteen service tables,
 * the status codes and every record that crosses between the editor and a module.
 *
 * Plain C (C11 or C++). All integers are little-endian, pointers 64-bit, records laid out with
 * natural alignment; the static asserts at the end pin every size and offset. A module exports
 * kv_plugin_init and, optionally, kv_plugin_prepare_save. */
#ifndef MIRELKAN_API_H
#define MIRELKAN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The u suffix matches the unsigned abi_major and abi_minor of ApiHeader, so comparisons stay
   unsigned. The minor is a whole number and not a decimal fraction: 1.9 comes before 1.20, so
   compare the two fields separately. */
#define KV_ABI_MAJOR 1u
#define KV_ABI_MINOR 20u

/* Status codes: every service function that returns a status returns one of these. */
#define KV_OK 0
/* Pending and cancelled are non-zero but lie below the error range. A test of status != KV_OK
   counts them as failures, while status >= KV_E_INVALID_ARGUMENT picks out errors alone: 1 and 2
   do not pass it, 105 does. */
#define KV_PENDING 1
#define KV_CANCELLED 2
/* Errors run without a gap from 100 to 117. A compiled module holds these numbers as constants, so
   renumbering one changes its meaning for modules already built; a new code can take 118. */
#define KV_E_INVALID_ARGUMENT 100
#define KV_E_ABI_MISMATCH 101
#define KV_E_BUFFER_TOO_SMALL 102
#define KV_E_UNSUPPORTED 103
#define KV_E_OUT_OF_MEMORY 104
#define KV_E_NOT_FOUND 105
#define KV_E_DOCUMENT_CLOSED 106
#define KV_E_ENTITY_GONE 107
#define KV_E_BUSY 108
#define KV_E_LAYER_LOCKED 109
#define KV_E_TRANSACTION 110
#define KV_E_UI_UNAVAILABLE 111
#define KV_E_COMMAND_CONFLICT 112
#define KV_E_IO 113
#define KV_E_TIMEOUT 114
#define KV_E_INTERNAL 115
#define KV_E_WRONG_THREAD 116
#define KV_E_ALREADY_EXISTS 117

/* Capability flags of host_query; all 19 are present. */
#define KV_CAPABILITIES_ALL 0x7FFFFull

/* Value kinds. */
#define VALUE_NULL 0u
/* The kind decides which member of Value.u may be read. Point, vector and matrix share numbers,
   and string and bytes share string. Null is 0, so a zero-filled Value is a valid null. */
#define VALUE_BOOL 1u
#define VALUE_INT 2u
#define VALUE_REAL 3u
#define VALUE_STRING 4u
#define VALUE_ARRAY 5u
#define VALUE_MAP 6u
#define VALUE_POINT 7u
#define VALUE_VECTOR 8u
#define VALUE_MATRIX 9u
#define VALUE_ENTITY_REF 10u
#define VALUE_ENTITY_REF_LIST 11u
#define VALUE_FACE 12u
#define VALUE_MESH 13u
#define VALUE_BYTES 14u

/* Event kinds (a bit each). */
#define MODULE_EVENT_CHANGED 1u
/* Kinds are single bits so that several fit in the mask of event_subscribe: changed, undo and redo
   together are 1 + 2 + 4 = 7. A new kind must take an unused bit, the next being 256. */
#define MODULE_EVENT_UNDO 2u
#define MODULE_EVENT_REDO 4u
#define MODULE_EVENT_CLOSED 8u
#define MODULE_EVENT_ACTIVATED 16u
#define MODULE_EVENT_OPERATION_FINISHED 32u
#define MODULE_EVENT_STORE_CHANGED 64u
#define MODULE_EVENT_OVERFLOW 128u

/* Entity kinds of ApiEntity. */
#define API_ENTITY_POINT 1u
/* The numbers follow the order of the members in ApiEntity.data, from point to ellipse. They start
   at 1, so a zero-filled ApiEntity names no kind. */
#define API_ENTITY_LINE 2u
#define API_ENTITY_CIRCLE 3u
#define API_ENTITY_ARC 4u
#define API_ENTITY_POLYLINE 5u
#define API_ENTITY_TEXT 6u
#define API_ENTITY_3DFACE 7u
#define API_ENTITY_MESH 8u
#define API_ENTITY_ELLIPSE 9u

/* The 16-byte head of every record and service table. */
typedef struct ApiHeader {
    /* Four 32-bit words make 16 bytes, so an 8-byte field can follow with no padding. Growing this
       struct would move the later fields of each record and table that embeds it. */
    uint32_t size;
    uint32_t abi_major;
    uint32_t abi_minor;
    uint32_t reserved;
} ApiHeader;

/* Text as it crosses the interface: pointer and byte length, no terminating NUL relied upon. */
typedef struct ApiText {
    /* Code that scans for a terminator, such as strlen, can run past the end; use length, which
       counts bytes and not characters. The const pointer marks the text as lent to whoever
       receives the struct. */
    const char *data;
    uint64_t length;
} ApiText;

/* ---- Value trees ---- */

struct ValueMapEntry;

/* A tagged node of 136 bytes: kind, a zero word, 128 bytes of payload by kind. */
typedef struct Value {
    /* Check this before touching u: the members overlap, so reading the wrong one turns a number
       into a pointer or the reverse. */
    uint32_t kind;
    uint32_t reserved;
    union {
        uint32_t boolean;
        int64_t integer;
        double real;
        struct {
            /* For VALUE_BYTES the data may contain zero bytes, so length is the sole mark of its
               end. */
            char *data;
            uint64_t length;
        } string; /* VALUE_STRING and VALUE_BYTES */
        struct {
            /* The items lie in one block, 136 bytes apart, and may themselves be arrays or maps.
               Code that copies or walks a value therefore has to recurse. */
            struct Value *items;
            uint64_t count;
        } array;
        struct {
            /* This has to be a pointer to a forward-declared struct: an entry embeds a whole
               Value, so neither type could be complete first if both were held by value. */
            struct ValueMapEntry *entries;
            uint64_t count;
        } map;
        struct {
            uint64_t document_id;
            uint64_t handle;
        } ref;
        struct {
            /* EntityRef is declared further down, hence the void pointer. Cast it before indexing;
               count is in references of 16 bytes, not in bytes. */
            void *items; /* EntityRef */
            uint64_t count;
        } refs; /* VALUE_ENTITY_REF_LIST */
        struct {
            /* There is room for four corners whatever corner_count says, so the counter stays at a
               fixed place: 4 * 3 * 8 = 96 bytes of corners come before it. */
            double corners[4][3];
            int32_t corner_count;
            uint32_t edge_flags;
        } face;
        struct {
            /* vertex_count counts points, not doubles. Eight vertices take 24 doubles, or 192
               bytes, and vertex i starts at double 3 * i. */
            void *vertices; /* 3 doubles each */
            uint64_t vertex_count;
            void *faces; /* ValueMeshFace */
            uint64_t face_count;
        } mesh;
        /* Sixteen doubles make 128 bytes, which sets the size of the union. A larger member would
           change Value and with it the records that embed one. */
        double numbers[16]; /* point, vector, matrix */
        /* Spans the whole payload, so it can be cleared or copied without regard to kind. Such a
           copy is shallow: pointers inside still lead to the same blocks. */
        uint8_t bytes[128];
    } u;
} Value;

/* A map entry: the key text, its length and the value. */
typedef struct ValueMapEntry {
    /* Compare keys by key_length and then by bytes; a key that is a prefix of another differs from
       it in length alone. */
    char *key;
    uint64_t key_length;
    Value value;
} ValueMapEntry;

/* A face of a VALUE_MESH: four vertex indices, the corner count and hidden-edge flags. */
typedef struct ValueMeshFace {
    /* corner_count says how many of the four slots count, so a triangle leaves the last one out of
       use. Four 8-byte indices and two 32-bit words give 40 bytes, the same layout as ApiMeshFace. */
    uint64_t index[4];
    uint32_t corner_count;
    uint32_t edge_flags;
} ValueMeshFace;

/* A reference to one entity of a document. */
typedef struct EntityRef {
    /* A handle names an entity within one document, so the pair has to be kept together. Many
       entity calls take the two as separate arguments. */
    uint64_t document_id;
    uint64_t handle;
} EntityRef;

typedef struct EntityRefList {
    /* The const items pointer marks a borrowed array; selection_set reads the references and does
       not take the caller's array over. */
    const EntityRef *items;
    uint64_t count;
} EntityRefList;

/* ---- Modules ---- */

typedef void (*ModuleShutdownCallback)(void *user_data);

/* Pre-filled by the host, completed by kv_plugin_init. */
typedef struct ModuleInfo {
    ApiHeader header;
    const char *name;
    uint64_t name_length;
    const char *version;
    uint64_t version_length;
    /* Module state that comes back as the argument of shutdown, so it must stay valid until that
       callback has run. */
    void *user_data;
    ModuleShutdownCallback shutdown;
} ModuleInfo;

/* The host's public description of a loaded module. */
typedef struct ModuleListing {
    ApiHeader header;
    uint64_t module_id;
    /* The texts sit inside the record, unlike the pointers of ModuleInfo, so a listing can be
       copied as plain memory and kept. The price is a record of 2456 bytes. */
    char name[256];
    char version[128];
    char path[2048];
} ModuleListing;

/* ---- Commands and operations ---- */

struct OperationResult;

/* The callbacks receive the user pointer first and then the operation id, so one function can
   serve several running operations by keying its state on the id. */
typedef int32_t (*CommandStartCallback)(void *user, uint64_t operation_id);
/* The child's result is const here, whereas operation_result_release takes a non-const pointer:
   read or copy what is needed and leave the release to the owner. */
typedef int32_t (*CommandChildFinishedCallback)(void *user, uint64_t operation_id,
                                                const struct OperationResult *child);
/* Returns nothing, so a command cannot refuse a cancellation through this callback. */
typedef void (*CommandCancelCallback)(void *user, uint64_t operation_id);
typedef void (*CommandFinishedCallback)(void *user, uint64_t operation_id, int32_t status);

typedef struct CommandRegistration {
    ApiHeader header;
    /* The id that the host passed to the module's init function. command_unregister asks for the
       same id together with the command name. */
    uint64_t module_id;
    const char *name;
    uint64_t name_length;
    const char *description;
    uint64_t description_length;
    void *user_data;
    CommandStartCallback start;
    CommandChildFinishedCallback child_finished;
    CommandCancelCallback cancel;
    CommandFinishedCallback finished;
} CommandRegistration;

typedef struct CommandInfo {
    ApiHeader header;
    /* Name and description are const pointers and CommandApi offers no release call for this
       record, so they are not the caller's to free. */
    const char *name;
    uint64_t name_length;
    const char *description;
    uint64_t description_length;
    uint64_t flags;
    uint64_t module_id;
} CommandInfo;

typedef struct OperationStart {
    ApiHeader header;
    uint64_t module_id;
    uint64_t document_id;
    uint64_t parent_id;
    const char *command;
    uint64_t command_length;
    /* Both flags come before argument here but after it in OperationContext. The two records
       cannot be copied onto each other as blocks, only field by field. */
    uint32_t inputs_only;
    uint32_t interactive;
    Value argument;
} OperationStart;

typedef struct OperationContext {
    ApiHeader header;
    uint64_t module_id;
    uint64_t document_id;
    uint64_t parent_id;
    Value argument; /* lent: valid until the operation is released */
    uint32_t inputs_only;
    uint32_t interactive;
} OperationContext;

typedef struct OperationResult {
    ApiHeader header;
    uint64_t id;
    int32_t status;
    /* Fills the four bytes after the 32-bit status so that result starts on a multiple of 8: 24 +
       4 + 4 = 32. FolderListing and FormState rely on that offset. */
    uint32_t zero0;
    Value result;
    /* From here to the end are 176 bytes, the stretch that FolderListing and FormState cover with
       zeros: 8 for the code and its filler, 32 for two texts and 136 for details. */
    int32_t error_code;
    uint32_t zero1;
    const char *error_source;
    uint64_t error_source_length;
    const char *status_name;
    uint64_t status_name_length;
    Value details;
} OperationResult;

/* ---- Events ---- */

typedef struct EventRecord {
    ApiHeader header;
    uint64_t sequence;
    /* Holds a MODULE_EVENT_ value in 64 bits, the width of the subscription mask, so the two can
       be combined with a plain bitwise and. */
    uint64_t kind;
    uint64_t revision;
    uint64_t document_id;
    Value details;
} EventRecord;

/* ---- Store ---- */

typedef struct StoreScope {
    /* The store calls take this struct by value, so its three fields are part of their call
       signature; adding one would break compiled modules even if no record changed. */
    uint64_t module_id;
    uint64_t document_id;
    uint64_t transaction_id;
} StoreScope;

typedef struct StoreRecord {
    ApiHeader header;
    uint64_t schema;
    /* Signed like the expected_revision of store_put and store_delete, so a revision read here can
       be handed back without conversion. */
    int64_t revision;
    Value value;
} StoreRecord;

/* ---- Files and processes ---- */

typedef struct FileBuffer {
    ApiHeader header;
    /* Goes with the record: file_read hands out a pointer to the whole FileBuffer and
       file_buffer_free takes that pointer, not this one. Copy the bytes first if they must last
       longer. */
    const uint8_t *data;
    uint64_t length;
} FileBuffer;

typedef struct FileStat {
    ApiHeader header;
    uint64_t size;
    int64_t modified;
    uint32_t kind; /* 1 folder, 2 regular file, 0 anything else */
    uint32_t zero;
} FileStat;

/* Laid out like OperationResult so that operation_result_release frees it. */
typedef struct FolderListing {
    ApiHeader header;
    /* Covers id, status and the filler of OperationResult. With zeros there, a reader of that
       layout sees status 0, which is KV_OK. */
    uint8_t zero0[16];
    Value entries;
    /* Covers error_code through details of OperationResult. Zeros make the text pointers null and
       give details kind 0, a null value, so a release through that layout finds entries as the one
       value with content. */
    uint8_t zero1[176];
} FolderListing;

typedef struct SpawnRequest {
    ApiHeader header;
    ApiText program;
    ApiText working_folder;
    Value arguments;
    uint64_t time_limit_ms;
    uint64_t capture_limit;
} SpawnRequest;

/* ---- Documents and entities ---- */

typedef struct DocumentInfo {
    ApiHeader header;
    uint64_t document_id;
    uint64_t revision;
    uint64_t entity_count;
    uint64_t layer_count;
    /* The bits add up: 5 means that model space is current and a transaction is open, with no
       unsaved changes. Test single bits and do not compare the whole word. */
    uint32_t flags; /* 1 model space current, 2 unsaved changes, 4 transaction open */
    uint32_t zero;
    double ucs_origin[3];
    double ucs_x_axis[3];
    double ucs_y_axis[3];
    double ucs_z_axis[3];
    char path[2048];
} DocumentInfo;

typedef struct ApiEntityProps {
    /* Has no header because it is embedded in ApiEntity as well as passed alone to
       entity_set_properties. The three texts are borrowed pointers, so they must stay valid during
       the call. */
    ApiText layer;
    ApiText linetype;
    ApiText style;
    int32_t colour;
    int32_t lineweight;
    double linetype_scale;
} ApiEntityProps;

typedef struct ApiVertex {
    double x, y, z;
    double bulge;
    double start_width, end_width;
} ApiVertex;

typedef struct ApiMeshFace {
    /* Shares its layout with ValueMeshFace, but the two are distinct types, so passing an array of
       one as the other needs a cast or a copy. */
    uint64_t index[4];
    uint32_t corner_count;
    uint32_t hidden_edges;
} ApiMeshFace;

typedef struct ApiEntity {
    ApiHeader header;
    /* Selects the member of data to read or write. Together with screen_text it fills 8 bytes,
       which keeps props aligned at offset 24. */
    uint32_t kind;
    uint32_t screen_text;
    ApiEntityProps props;
    union {
        struct {
            double position[3];
        } point;
        struct {
            double start[3];
            double end[3];
        } line;
        struct {
            double centre[3];
            double normal[3];
            double radius;
        } circle;
        struct {
            double centre[3];
            double normal[3];
            double radius;
            double start_angle;
            double sweep;
        } arc;
        struct {
            /* Copying an ApiEntity copies this pointer and not the vertices, so the array has to
               outlive each copy that is still in use. The same goes for the arrays of mesh and for
               the texts. */
            const ApiVertex *vertices;
            uint64_t vertex_count;
            double normal[3];
            uint32_t closed;
            uint32_t fit_state;
        } polyline;
        struct {
            double insertion[3];
            double normal[3];
            double height;
            double rotation;
            ApiText text;
        } text;
        struct {
            /* Matches the face payload of Value byte for byte, though corner_count is unsigned
               here and signed there. */
            double corners[4][3];
            uint32_t corner_count;
            uint32_t hidden_edges;
        } face;
        struct {
            const double *vertices; /* 3 doubles each */
            uint64_t vertex_count;
            const ApiMeshFace *faces;
            uint64_t face_count;
        } mesh;
        struct {
            double centre[3];
            double major_axis[3];
            double minor_axis[3];
            double start_parameter;
            double sweep_parameter;
        } ellipse;
        /* The face is the largest member, 96 bytes of corners plus two 32-bit words, so 104 bytes
           cover any kind. A new kind that needs more would change the size of ApiEntity and
           EntityReadout. */
        uint8_t bytes[104];
    } data;
} ApiEntity;

typedef struct EntityReadout {
    ApiHeader header;
    uint64_t document_id;
    uint64_t handle;
    /* Embedded by value, but its texts, vertices and faces are still pointers. Copy what they
       point to before entity_readout_free, as a copy of this struct alone is not enough. */
    ApiEntity entity;
    ApiText type_name;
    uint32_t selected;
    uint32_t zero;
} EntityReadout;

typedef struct InsertInfo {
    ApiHeader header;
    /* Used in both directions: entity_insert_info fills the record and entity_insert_block reads
       it. Having the name inline lets a record that was read be passed on; the layer travels as a
       separate argument. */
    char block_name[96];
    double insertion[3];
    double x_scale, y_scale, z_scale;
    double rotation;
} InsertInfo;

typedef struct LayerInfo {
    ApiHeader header;
    char name[96];
    char linetype[96];
    int32_t colour;
    uint32_t on;
    uint32_t locked;
    uint32_t plotted;
} LayerInfo;

typedef struct LayerSpec {
    ApiHeader header;
    /* Input records use borrowed text where the matching Info records have fixed 96-byte arrays.
       To turn a LayerInfo into a LayerSpec, point at its arrays and measure their text. */
    ApiText name;
    ApiText linetype;
    int32_t colour;
    uint32_t on;
    uint32_t locked;
    uint32_t plotted;
} LayerSpec;

typedef struct TextStyleInfo {
    ApiHeader header;
    char name[96];
    char font[96];
    double height;
    double width_factor;
    uint32_t current;
    uint32_t zero;
} TextStyleInfo;

typedef struct TextStyleSpec {
    ApiHeader header;
    /* There is no name field: text_style_set takes the name as an argument. The same holds for
       DimStyleSpec and LinetypeSpec. */
    ApiText font;
    double height;
    double width_factor;
} TextStyleSpec;

typedef struct DimStyleInfo {
    ApiHeader header;
    char name[96];
    char font[96];
    double text_height;
    double width_factor;
    double dimasz;
    double text_ratio;
    double dimexo;
    double dimexe;
    double dimdli;
    double dimgap;
    double dimscale;
    double dimlfac;
    int32_t dimdec;
    int32_t dimblk;
    int32_t dimunit;
    int32_t dimzin;
    /* Info records report whether the style is current, but the Spec records have no such field,
       so the set calls carry no request to make a style current. */
    uint32_t current;
    uint32_t dimtad;
    uint32_t dimtih;
    uint32_t dimtoh;
    /* Placed after four 32-bit fields that end at 320, so it needs no padding. DimStyleSpec has no
       counterpart, so dim_style_set cannot carry this value. */
    double dimcen;
} DimStyleInfo;

typedef struct DimStyleSpec {
    ApiHeader header;
    ApiText font;
    double text_height;
    double width_factor;
    double dimasz;
    double text_ratio;
    double dimexo;
    double dimexe;
    double dimdli;
    double dimgap;
    double dimscale;
    double dimlfac;
    int32_t dimdec;
    int32_t dimblk;
    int32_t dimunit;
    int32_t dimzin;
    uint32_t dimtad;
    uint32_t dimtih;
    uint32_t dimtoh;
    /* Evens out the run of 32-bit fields: eight of them take 32 bytes, from 112 to 144, and leave
       the size a multiple of 8. */
    uint32_t zero;
} DimStyleSpec;

typedef struct LinetypeInfo {
    ApiHeader header;
    char name[96];
    char description[96];
    double elements[32];
    /* Says how many of the 32 slots are in use and stands after the array. In LinetypeSpec the
       count stands before it and is unsigned, so copy the elements and the count separately. */
    int32_t element_count;
    uint32_t zero;
} LinetypeInfo;

typedef struct LinetypeSpec {
    ApiHeader header;
    ApiText description;
    /* Must not exceed 32, the length of elements, which is a fixed array inside the record. */
    uint32_t element_count;
    uint32_t reserved;
    double elements[32];
} LinetypeSpec;

typedef struct TableExportRequest {
    ApiHeader header;
    ApiText destination;
    ApiText title;
    /* Columns and rows are value trees embedded whole, each taking 136 bytes, which places rows at
       48 + 136 = 184. */
    Value columns;
    Value rows;
    uint32_t format; /* 1 CSV, 2 HTML, 3 PDF */
    uint32_t replace;
} TableExportRequest;

/* ---- Forms ---- */

typedef struct FormState {
    ApiHeader header;
    uint64_t form_id;
    /* Lies at offset 24, where OperationResult has its status, and values lies at 32 like result.
       A change to the head of one of these records has to be made in FolderListing, FormState and
       OperationResult together. */
    int32_t status;
    uint32_t zero0;
    Value values;
    uint8_t zero1[176];
} FormState;

/* ---- Service tables, in the order of the host record ---- */

typedef struct MemoryApi {
    ApiHeader header;
    /* Pair this with mem_free. A module may be linked to another C runtime than the host, and a
       block from one heap must not be released with the free of another. */
    void *(*mem_alloc)(uint64_t n);
    void (*mem_free)(void *block);
} MemoryApi;

typedef struct CommandApi {
    ApiHeader header;
    uint64_t (*command_count)(void);
    int32_t (*command_info_at)(uint64_t index, uint32_t size, CommandInfo *out);
    int32_t (*command_find)(const char *name, uint64_t length, uint32_t size, CommandInfo *out);
    /* Hands back an id and not a result; the outcome is fetched with operation_result under that
       id. */
    int32_t (*operation_start)(const OperationStart *request, uint64_t *out_id);
    int32_t (*operation_result)(uint64_t id, uint32_t size, OperationResult *out);
    int32_t (*operation_cancel)(uint64_t id);
    /* Frees what the result points to, so a result must not be used or released again afterwards.
       folder_list output goes through here as well, by a cast to OperationResult. */
    void (*operation_result_release)(OperationResult *result);
    int32_t (*command_register)(const CommandRegistration *registration);
    int32_t (*command_unregister)(uint64_t module_id, const char *name, uint64_t length);
    int32_t (*operation_resume)(uint64_t id, const Value *input);
    int32_t (*operation_context)(uint64_t id, uint32_t size, OperationContext *out);
    int32_t (*operation_complete)(uint64_t id, int32_t status, const Value *result);
    /* Also ends the life of the argument lent through operation_context, so copy out anything
       needed later before calling this. */
    int32_t (*operation_release)(uint64_t id);
} CommandApi;

typedef struct DocumentApi {
    ApiHeader header;
    /* Returns the id through out because the return value is the status. Check the status before
       using the id. */
    int32_t (*document_active)(uint64_t *out);
    int32_t (*document_count)(uint64_t *out);
    int32_t (*document_id_at)(uint64_t index, uint64_t *out);
    int32_t (*document_info)(uint64_t document_id, uint32_t size, DocumentInfo *out);
    int32_t (*document_is_open)(uint64_t document_id, int *out);
    int32_t (*document_request_redraw)(uint64_t document_id);
    int32_t (*document_undo)(uint64_t document_id);
    int32_t (*document_redo)(uint64_t document_id);
    /* Takes a document id, whereas overlay_set of OverlayApi takes an operation id; the two ids
       are both uint64_t, so the compiler does not catch a mix-up. */
    int32_t (*document_set_overlay)(uint64_t document_id, const ApiEntity *items, uint64_t count);
    int32_t (*document_set_display_options)(uint64_t document_id, uint32_t mask, int32_t load_case,
                                            int *out_mask, int *out_load_case);
} DocumentApi;

typedef struct EntityApi {
    ApiHeader header;
    int32_t (*entity_record_init)(uint32_t kind, uint32_t size, ApiEntity *out);
    int32_t (*entity_count)(uint64_t document_id, uint64_t *out);
    int32_t (*entity_ref_at)(uint64_t document_id, uint64_t index, EntityRef *out);
    /* Turns a position into a reference. To visit a whole document, take entity_count first and
       then one reference per index; the handle, not the index, is what the other calls accept. */
    int32_t (*entity_read)(uint64_t document_id, uint64_t handle, EntityReadout **out);
    void (*entity_readout_free)(EntityReadout *readout);
    int32_t (*entity_exists)(uint64_t document_id, uint64_t handle, int *out);
    /* Takes no document id, since the transaction was begun on one document. The reference of the
       new entity comes back in out and is needed for later edits. */
    int32_t (*entity_add)(uint64_t transaction, const ApiEntity *entity, EntityRef *out);
    int32_t (*entity_replace)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                              const ApiEntity *entity);
    int32_t (*entity_set_properties)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                                     const ApiEntityProps *props);
    int32_t (*entity_delete)(uint64_t transaction, uint64_t document_id, uint64_t handle);
    int32_t (*entity_copy)(uint64_t transaction, uint64_t document_id, uint64_t handle, EntityRef *out);
    int32_t (*entity_analysis_ids)(uint64_t document_id, uint64_t handle, int *a, int *b);
    int32_t (*entity_set_analysis_ids)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                                       int a, int b);
    int32_t (*entity_insert_info)(uint64_t document_id, uint64_t handle, uint32_t size, InsertInfo *out);
    int32_t (*entity_insert_block)(uint64_t transaction, const InsertInfo *insert, const char *layer,
                                   uint64_t layer_length, EntityRef *out);
    /* Takes the block's content as an array of ApiEntity records, while entity_insert_block refers
       to a block by the name in InsertInfo. */
    int32_t (*entity_define_block)(uint64_t transaction, const char *name, uint64_t length,
                                   const ApiEntity *items, uint64_t count);
    int32_t (*entity_releases)(uint64_t document_id, uint64_t handle, int *start, int *end);
    int32_t (*entity_set_releases)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                                   uint32_t start, uint32_t end);
    /* Fills an OperationResult, so the output is released with operation_result_release of
       CommandApi. Writing takes a plain Value instead. */
    int32_t (*entity_xdata)(uint64_t document_id, uint64_t handle, const char *application,
                            uint64_t length, uint32_t size, OperationResult *out);
    int32_t (*entity_set_xdata)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                                const char *application, uint64_t length, const Value *groups);
    int32_t (*entity_set_insert_point)(uint64_t transaction, uint64_t document_id, uint64_t handle,
                                       double x, double y, double z);
} EntityApi;

typedef struct LayerApi {
    ApiHeader header;
    int32_t (*layer_count)(uint64_t document_id, uint64_t *out);
    int32_t (*layer_info_at)(uint64_t document_id, uint64_t index, uint32_t size, LayerInfo *out);
    int32_t (*layer_find)(uint64_t document_id, const char *name, uint64_t length, uint32_t size,
                          LayerInfo *out);
    int32_t (*layer_add)(uint64_t transaction, const LayerSpec *input);
    /* The name argument selects the layer, while input carries a name of its own, so the two are
       separate values. */
    int32_t (*layer_modify)(uint64_t transaction, const char *name, uint64_t length, const LayerSpec *input);
} LayerApi;

typedef struct TransactionApi {
    ApiHeader header;
    /* The id written to out is the first argument of the edit calls in EntityApi, LayerApi and
       StyleApi. End it with commit to keep the edits or abort to drop them. */
    int32_t (*transaction_begin)(uint64_t document_id, const char *name, uint64_t length, uint64_t *out);
    int32_t (*transaction_commit)(uint64_t transaction);
    int32_t (*transaction_abort)(uint64_t transaction);
} TransactionApi;

typedef struct ModuleApi {
    ApiHeader header;
    int32_t (*module_load)(const char *path, uint64_t length, uint64_t *out_id);
    int32_t (*module_unload)(uint64_t module_id);
    int32_t (*module_count)(uint64_t *out);
    int32_t (*module_info_at)(uint64_t index, uint32_t size, ModuleListing *out);
} ModuleApi;

typedef struct UiApi {
    ApiHeader header;
    int32_t (*ui_available)(uint64_t document_id, int *out);
    int32_t (*form_show)(uint64_t operation_id, const Value *form, uint64_t *out_form_id);
    int32_t (*form_state)(uint64_t form_id, uint32_t size, FormState *out);
    int32_t (*form_set_field)(uint64_t form_id, const char *field, uint64_t length, const Value *value);
    int32_t (*progress_begin)(uint64_t operation_id, const char *title, uint64_t title_length,
                              const char *text, uint64_t text_length, uint32_t cancellable,
                              uint64_t *out_progress_id);
    /* Note the argument order: fraction comes last, after the out pointer. */
    int32_t (*progress_update)(uint64_t operation_id, uint64_t progress_id, const char *text,
                               uint64_t text_length, uint64_t *out_job_id, double fraction);
    int32_t (*progress_cancel_requested)(uint64_t operation_id, uint64_t progress_id, int *out);
    int32_t (*progress_end)(uint64_t operation_id, uint64_t progress_id);
    int32_t (*menu_register)(uint64_t module_id, const Value *menu);
    int32_t (*menu_remove)(uint64_t module_id, const char *menu_id, uint64_t length);
} UiApi;

typedef struct OverlayApi {
    ApiHeader header;
    int32_t (*overlay_set)(uint64_t operation_id, const ApiEntity *items, uint64_t count);
    int32_t (*overlay_clear)(uint64_t operation_id);
} OverlayApi;

typedef struct FileApi {
    ApiHeader header;
    /* Allocates the buffer and writes its address to out, so each successful read needs one
       file_buffer_free. max_bytes is the caller's limit on the amount read. */
    int32_t (*file_read)(const char *path, uint64_t length, uint64_t max_bytes, FileBuffer **out);
    void (*file_buffer_free)(FileBuffer *buffer);
    int32_t (*file_write)(const char *path, uint64_t length, const void *bytes, uint64_t size, uint32_t mode);
    int32_t (*file_stat)(const char *path, uint64_t length, uint32_t size, FileStat *out);
    int32_t (*folder_list)(const char *path, uint64_t length, uint32_t max_entries, uint32_t size,
                           FolderListing *out);
    int32_t (*file_open_external)(const char *path, uint64_t length);
} FileApi;

typedef struct ProcessApi {
    ApiHeader header;
    int32_t (*process_spawn)(uint64_t operation_id, const SpawnRequest *request, uint64_t *out_job_id);
    /* Takes the whole command line as one text, so quoting is up to the caller. process_spawn
       keeps the program and its arguments apart, which avoids splitting text at spaces. */
    int32_t (*process_shell)(uint64_t operation_id, const char *command, uint64_t command_length,
                             const char *folder, uint64_t folder_length, uint64_t timeout_ms,
                             uint64_t *out_job_id);
} ProcessApi;

typedef struct TableExportApi {
    ApiHeader header;
    int32_t (*table_export)(const TableExportRequest *request);
} TableExportApi;

typedef struct EventApi {
    ApiHeader header;
    /* Writes a listener id that event_next, event_wait and event_unsubscribe take; keep it, or the
       subscription cannot be ended through this table. */
    int32_t (*event_subscribe)(uint64_t module_id, uint64_t document_id, uint64_t mask, uint64_t *out_id);
    int32_t (*event_unsubscribe)(uint64_t listener_id);
    /* Fills one record in the caller's storage. Its details value may point to further blocks, so
       hand the record to event_record_release before reusing it. */
    int32_t (*event_next)(uint64_t listener_id, uint32_t size, EventRecord *out);
    void (*event_record_release)(EventRecord *record);
    int32_t (*event_wait)(uint64_t operation_id, uint64_t listener_id, uint64_t timeout_ms,
                          uint64_t *out_job_id);
} EventApi;

typedef struct StoreApi {
    ApiHeader header;
    int32_t (*store_get)(const char *key, uint64_t length, uint32_t size, StoreRecord *out, StoreScope scope);
    /* Pass the revision from the StoreRecord that the new value is based on, so that the store can
       compare it with its own. The scope must name the same place as in store_get. */
    int32_t (*store_put)(const char *key, uint64_t length, int32_t schema, int64_t expected_revision,
                         const Value *value, StoreScope scope);
    int32_t (*store_delete)(const char *key, uint64_t length, int64_t expected_revision, StoreScope scope);
    void (*store_record_release)(StoreRecord *record);
} StoreApi;

typedef struct SelectionApi {
    ApiHeader header;
    int32_t (*selection_set)(uint64_t operation_id, const EntityRefList *refs);
    int32_t (*selection_clear)(uint64_t operation_id);
} SelectionApi;

typedef struct StyleApi {
    ApiHeader header;
    int32_t (*text_style_count)(uint64_t document_id, uint64_t *out);
    /* Used with the matching count call. The document id is enough for reading, while the set
       calls below need an open transaction. */
    int32_t (*text_style_info_at)(uint64_t document_id, uint64_t index, uint32_t size, TextStyleInfo *out);
    int32_t (*dim_style_count)(uint64_t document_id, uint64_t *out);
    int32_t (*dim_style_info_at)(uint64_t document_id, uint64_t index, uint32_t size, DimStyleInfo *out);
    int32_t (*linetype_count)(uint64_t document_id, uint64_t *out);
    int32_t (*linetype_info_at)(uint64_t document_id, uint64_t index, uint32_t size, LinetypeInfo *out);
    int32_t (*text_style_set)(uint64_t transaction, const char *name, uint64_t length, const TextStyleSpec *input);
    int32_t (*dim_style_set)(uint64_t transaction, const char *name, uint64_t length, const DimStyleSpec *input);
    int32_t (*linetype_set)(uint64_t transaction, const char *name, uint64_t length, const LinetypeSpec *input);
} StyleApi;

/* The host record: product, capabilities and the sixteen service tables. */
typedef struct HostApi {
    ApiHeader header;
    /* Holds the flags of KV_CAPABILITIES_ALL, 0x7FFFF, which is bits 0 to 18. Test one bit at a
       time with a bitwise and. */
    uint64_t capabilities;
    const char *product_name;
    uint64_t product_name_length;
    const char *product_version;
    uint64_t product_version_length;
    /* The tables are reached by pointer, so this record keeps its size when a table gains a
       function. Their order is fixed: table n, counted from 0, lies at 56 + 8 * n. */
    const MemoryApi *memory;
    const CommandApi *command;
    const DocumentApi *document;
    const EntityApi *entity;
    const LayerApi *layer;
    const TransactionApi *transaction;
    const ModuleApi *module;
    const UiApi *ui;
    const OverlayApi *overlay;
    const FileApi *file;
    const ProcessApi *process;
    const TableExportApi *table_export;
    const EventApi *event;
    const StoreApi *store;
    const SelectionApi *selection;
    const StyleApi *style;
} HostApi;

/* Entry points a module exports. */
typedef int32_t (*KvPluginInitFn)(const HostApi *host, uint64_t module_id, ModuleInfo *info);
/* Receives the document id alone, with no host pointer, so a module that wants to call the host
   here must have kept the pointer given to its init function. */
typedef int32_t (*KvPluginPrepareSaveFn)(uint64_t document_id);

/* ---- Layout checks ---- */

#ifdef __cplusplus
#define KV_API_ASSERT(cond, what) static_assert(cond, what)
#else
/* C11 spells the check _Static_assert, while static_assert is a keyword in C++. Both take a
   message, so one macro with two arguments serves both languages. */
#define KV_API_ASSERT(cond, what) _Static_assert(cond, what)
#endif
/* The message is built from the stringized arguments, so a failing check names the field, as in
   "Value.u". offsetof also accepts nested members such as u.mesh.faces. */
#define KV_API_AT(type, field, offset) KV_API_ASSERT(offsetof(type, field) == (offset), #type "." #field)
#define KV_API_SIZE(type, bytes) KV_API_ASSERT(sizeof(type) == (bytes), #type " size")

KV_API_SIZE(ApiHeader, 16);
KV_API_SIZE(ApiText, 16);
KV_API_SIZE(Value, 136);
KV_API_AT(Value, u, 8);
KV_API_AT(Value, u.string.length, 16);
KV_API_AT(Value, u.mesh.faces, 24);
KV_API_AT(Value, u.mesh.face_count, 32);
/* The payload starts at 8 and the corners take 96 bytes: 8 + 96 = 104. */
KV_API_AT(Value, u.face.corner_count, 104);
KV_API_AT(Value, u.face.edge_flags, 108);
KV_API_SIZE(ValueMapEntry, 152);
KV_API_AT(ValueMapEntry, value, 16);
KV_API_SIZE(ValueMeshFace, 40);
KV_API_SIZE(EntityRef, 16);
KV_API_SIZE(ModuleInfo, 64);
KV_API_AT(ModuleInfo, name, 16);
KV_API_AT(ModuleInfo, version, 32);
KV_API_AT(ModuleInfo, user_data, 48);
KV_API_AT(ModuleInfo, shutdown, 56);
KV_API_SIZE(ModuleListing, 2456);
KV_API_AT(ModuleListing, name, 24);
KV_API_AT(ModuleListing, version, 280);
/* 16 for the header, 8 for the id, 256 for the name and 128 for the version give 408. */
KV_API_AT(ModuleListing, path, 408);
KV_API_SIZE(CommandRegistration, 96);
KV_API_AT(CommandRegistration, user_data, 56);
KV_API_AT(CommandRegistration, finished, 88);
KV_API_SIZE(CommandInfo, 64);
KV_API_AT(CommandInfo, flags, 48);
KV_API_SIZE(OperationStart, 200);
KV_API_AT(OperationStart, command, 40);
KV_API_AT(OperationStart, inputs_only, 56);
KV_API_AT(OperationStart, argument, 64);
KV_API_SIZE(OperationContext, 184);
KV_API_AT(OperationContext, argument, 40);
KV_API_AT(OperationContext, inputs_only, 176);
KV_API_SIZE(OperationResult, 344);
KV_API_AT(OperationResult, status, 24);
KV_API_AT(OperationResult, result, 32);
KV_API_AT(OperationResult, error_code, 168);
KV_API_AT(OperationResult, error_source, 176);
KV_API_AT(OperationResult, status_name, 192);
KV_API_AT(OperationResult, details, 208);
KV_API_SIZE(EventRecord, 184);
KV_API_AT(EventRecord, details, 48);
KV_API_SIZE(StoreScope, 24);
KV_API_SIZE(StoreRecord, 168);
KV_API_AT(StoreRecord, value, 32);
KV_API_SIZE(FileBuffer, 32);
KV_API_SIZE(FileStat, 40);
KV_API_AT(FileStat, kind, 32);
/* Must equal the size of OperationResult, as one release function handles both; the check on
   entries below does the same for the offset of result. */
KV_API_SIZE(FolderListing, 344);
KV_API_AT(FolderListing, entries, 32);
KV_API_SIZE(SpawnRequest, 200);
KV_API_AT(SpawnRequest, arguments, 48);
KV_API_AT(SpawnRequest, time_limit_ms, 184);
KV_API_AT(SpawnRequest, capture_limit, 192);
KV_API_SIZE(DocumentInfo, 2200);
KV_API_AT(DocumentInfo, flags, 48);
KV_API_AT(DocumentInfo, ucs_origin, 56);
KV_API_AT(DocumentInfo, ucs_z_axis, 128);
KV_API_AT(DocumentInfo, path, 152);
KV_API_SIZE(ApiEntityProps, 64);
KV_API_SIZE(ApiVertex, 48);
KV_API_SIZE(ApiMeshFace, 40);
KV_API_SIZE(ApiEntity, 192);
KV_API_AT(ApiEntity, kind, 16);
KV_API_AT(ApiEntity, screen_text, 20);
KV_API_AT(ApiEntity, props.colour, 72);
KV_API_AT(ApiEntity, props.lineweight, 76);
KV_API_AT(ApiEntity, props.linetype_scale, 80);
KV_API_AT(ApiEntity, data, 88);
/* The union starts at 88, and centre and normal take 24 bytes each: 88 + 48 = 136. The text member
   has the same start, so its height is also at 136. */
KV_API_AT(ApiEntity, data.circle.radius, 136);
KV_API_AT(ApiEntity, data.arc.sweep, 152);
KV_API_AT(ApiEntity, data.polyline.normal, 104);
KV_API_AT(ApiEntity, data.polyline.closed, 128);
KV_API_AT(ApiEntity, data.polyline.fit_state, 132);
KV_API_AT(ApiEntity, data.text.height, 136);
KV_API_AT(ApiEntity, data.text.rotation, 144);
KV_API_AT(ApiEntity, data.text.text, 152);
/* 88 + 96 bytes of corners = 184; the two words after it end at 192, the full size of ApiEntity. */
KV_API_AT(ApiEntity, data.face.corner_count, 184);
KV_API_AT(ApiEntity, data.face.hidden_edges, 188);
KV_API_AT(ApiEntity, data.mesh.faces, 104);
KV_API_AT(ApiEntity, data.mesh.face_count, 112);
KV_API_AT(ApiEntity, data.ellipse.minor_axis, 136);
KV_API_AT(ApiEntity, data.ellipse.sweep_parameter, 168);
KV_API_SIZE(EntityReadout, 248);
KV_API_AT(EntityReadout, entity, 32);
/* The embedded entity starts at 32 and takes 192 bytes, so a change to ApiEntity shows up here
   too. */
KV_API_AT(EntityReadout, type_name, 224);
KV_API_AT(EntityReadout, selected, 240);
KV_API_SIZE(InsertInfo, 168);
KV_API_AT(InsertInfo, insertion, 112);
KV_API_AT(InsertInfo, rotation, 160);
KV_API_SIZE(LayerInfo, 224);
KV_API_AT(LayerInfo, colour, 208);
KV_API_AT(LayerInfo, plotted, 220);
KV_API_SIZE(LayerSpec, 64);
KV_API_AT(LayerSpec, colour, 48);
KV_API_AT(LayerSpec, plotted, 60);
KV_API_SIZE(TextStyleInfo, 232);
KV_API_AT(TextStyleInfo, height, 208);
KV_API_AT(TextStyleInfo, current, 224);
KV_API_SIZE(TextStyleSpec, 48);
KV_API_SIZE(DimStyleInfo, 328);
KV_API_AT(DimStyleInfo, dimdec, 288);
KV_API_AT(DimStyleInfo, current, 304);
KV_API_AT(DimStyleInfo, dimcen, 320);
KV_API_SIZE(DimStyleSpec, 144);
KV_API_AT(DimStyleSpec, dimdec, 112);
KV_API_AT(DimStyleSpec, dimtoh, 136);
KV_API_SIZE(LinetypeInfo, 472);
KV_API_AT(LinetypeInfo, elements, 208);
KV_API_AT(LinetypeInfo, element_count, 464);
KV_API_SIZE(LinetypeSpec, 296);
KV_API_AT(LinetypeSpec, element_count, 32);
KV_API_AT(LinetypeSpec, elements, 40);
KV_API_SIZE(TableExportRequest, 328);
KV_API_AT(TableExportRequest, columns, 48);
KV_API_AT(TableExportRequest, rows, 184);
KV_API_AT(TableExportRequest, format, 320);
KV_API_SIZE(FormState, 344);
KV_API_AT(FormState, values, 32);
KV_API_SIZE(MemoryApi, 32);
KV_API_SIZE(CommandApi, 120);
KV_API_SIZE(DocumentApi, 96);
/* Table sizes count functions: 16 bytes of header and 21 pointers of 8 bytes give 184. Adding a
   function means updating the number, and putting it at the end keeps the earlier slots where
   compiled modules expect them. */
KV_API_SIZE(EntityApi, 184);
KV_API_SIZE(LayerApi, 56);
KV_API_SIZE(TransactionApi, 40);
KV_API_SIZE(ModuleApi, 48);
KV_API_SIZE(UiApi, 96);
KV_API_SIZE(OverlayApi, 32);
KV_API_SIZE(FileApi, 64);
KV_API_SIZE(ProcessApi, 32);
KV_API_SIZE(TableExportApi, 24);
KV_API_SIZE(EventApi, 56);
KV_API_SIZE(StoreApi, 48);
KV_API_SIZE(SelectionApi, 32);
KV_API_SIZE(StyleApi, 88);
KV_API_SIZE(HostApi, 184);
KV_API_AT(HostApi, capabilities, 16);
KV_API_AT(HostApi, memory, 56);
KV_API_AT(HostApi, command, 64);
KV_API_AT(HostApi, transaction, 96);
KV_API_AT(HostApi, module, 104);
KV_API_AT(HostApi, overlay, 120);
KV_API_AT(HostApi, store, 160);
KV_API_AT(HostApi, selection, 168);
/* The last table has index 15: 56 + 15 * 8 = 176, and its pointer ends at 184, the size checked
   above. Swapping two tables of the host record would not change that size, which is why single
   offsets are checked as well. */
KV_API_AT(HostApi, style, 176);

#ifdef __cplusplus
}
#endif

#endif /* MIRELKAN_API_H */
