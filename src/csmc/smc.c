/*
 * Talks to the SMC device in fixed request and reply blocks, over a Unix socket or a transport
 * function installed in its place. Key reads and writes first look up the key's size and type,
 * which are cached, then make one call through smc_call; the HID part keeps a filtered list of
 * services and reads each by its device index. Connection, cache, service list and reply buffer
 * are static and unlocked, so calls must be serialised. The socket is opened on demand and closed
 * after a failed exchange, which makes the next call reconnect.
 */
#define _GNU_SOURCE

#include "csmc/smc.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

/* The block is a wire format: its layout must not depend on the compiler's whims. */
_Static_assert(sizeof(smc_param) == SMC_PARAM_SIZE, "smc_param is 80 bytes");
/* Blocks are copied to and from the wire with memcpy, and socket_exchange picks the command out of
   the raw bytes by its offset, so a moved field would change the protocol without a compile error. */
_Static_assert(offsetof(smc_param, info_size) == 28 && offsetof(smc_param, info_type) == 32
                   && offsetof(smc_param, info_attributes) == 36 && offsetof(smc_param, result) == 40
                   && offsetof(smc_param, command) == 42 && offsetof(smc_param, data32) == 44
                   && offsetof(smc_param, data) == 48,
               "smc_param field offsets");
_Static_assert(sizeof(smc_value) == 48, "smc_value is 48 bytes");

/* Internal outcome of one call: the device refused (a fact about the key) or could not be reached
 * (a fact about this moment). Only the first may be remembered in the key cache. */
enum
{
    CALL_OK = 0,
    CALL_REFUSED = -1,
    CALL_UNREACHABLE = -3
};

enum
{
    /* Has to be zero: static storage and the memset in smc_set_transport both mean "empty" by it. */
    STATE_EMPTY = 0,
    STATE_KNOWN = 1,
    STATE_MISSING = 2
};

/* One slot of the key cache. The key means something only when state is not STATE_EMPTY, and info
   only when it is STATE_KNOWN. */
typedef struct keyinfo_entry
{
    uint32_t key;
    uint8_t state;
    smc_keyinfo info;
} keyinfo_entry;

/* Open-addressed hash table, filled by smc_key_info. Entries are never evicted; only
   smc_set_transport clears them, all at once. */
static keyinfo_entry keyinfo_cache[SMC_KEYINFO_CACHE_SIZE];

/* -1 means not connected; a failed exchange puts it back to that. */
static int conn = -1;
/* While this is set, no call touches the socket. */
static smc_transport_fn transport_hook;
static void* transport_context;

/* The HID service list: index on the device and product name of each service in use. */
static uint32_t hid_service_index[SMC_HID_MAX_SERVICES];
/* One byte more than the record on the wire, for the terminator a full-length name does not carry. */
static char hid_names[SMC_HID_MAX_SERVICES][SMC_HID_NAME_RECORD + 1];
static int hid_service_count;
static int hid_have_list;
/* The filter: a copy of the wanted string with its line feeds turned into NULs. */
static char* hid_wanted;
/* Length of the whole copy, counting the separators but not the final NUL. */
static size_t hid_wanted_length;
static int hid_have_filter;
/* Calls since the last scheduled rebuild; kept below the rebuild period so it can never overflow
 * in a process that runs for months. */
static unsigned hid_ticks;
#define HID_REBUILD_PERIOD 300u

/* Shared by every exchange and sized for one block plus the longest service list. The next
   exchange overwrites it, so whatever is needed must be copied out or used up before another call. */
static uint8_t reply_buffer[SMC_PARAM_SIZE + SMC_HID_MAX_SERVICES * SMC_HID_NAME_RECORD];

/* Packs up to four characters, first one highest, and pads with spaces: "F0" becomes 0x46302020.
   NULL gives four spaces. */
uint32_t smc_key_code(const char* name)
{
    uint32_t code = 0;
    int ended = (name == NULL);
    for (int i = 0; i < 4; ++i) {
        unsigned char byte = ' ';
        if (!ended) {
            if (name[i] == '\0')
                ended = 1;
            else
                byte = (unsigned char)name[i];
        }
        code = (code << 8) | byte;
    }
    return code;
}

/* The reverse of smc_key_code, except that padding spaces stay, which is why type names are
   compared as "flt " or "ui8 ". */
static void code_to_text(uint32_t code, char text[5])
{
    text[0] = (char)((code >> 24) & 0xFF);
    text[1] = (char)((code >> 16) & 0xFF);
    text[2] = (char)((code >> 8) & 0xFF);
    text[3] = (char)(code & 0xFF);
    text[4] = '\0';
}

/* ---- Socket transport ---- */

static void close_connection(void)
{
    if (conn >= 0)
        close(conn);
    conn = -1;
}

/* Sets conn only once the connection stands; every earlier exit leaves it at -1. */
static int connect_socket(void)
{
    const char* path = getenv(SMC_DEVICE_ENV);
    if (path == NULL || path[0] == '\0')
        path = SMC_DEFAULT_DEVICE_PATH;
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    /* Equal length is refused as well, because the strcpy below also needs room for the
       terminator. */
    if (strlen(path) >= sizeof address.sun_path)
        return -1;
    strcpy(address.sun_path, path);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    /* A wedged device must not hang the poller or the helper's lock for ever. */
    struct timeval timeout = {2, 0};
    /* Set before connect because on Linux the send timeout also bounds a connect that has to wait. */
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    conn = fd;
    return 0;
}

/* A stream socket may take just part of the block, so this loops until all of it is gone.
   MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end the
   process. */
static int send_all(const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t sent = send(conn, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return -1;
        bytes += sent;
        length -= (size_t)sent;
    }
    return 0;
}

/* A return of 0 from recv means the peer has closed, and an expired timeout comes back as -1; both
   end the exchange as failed. */
static int receive_all(uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t got = recv(conn, bytes, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        bytes += got;
        length -= (size_t)got;
    }
    return 0;
}

/* Returns the number of reply bytes, or -1. There is no retry here: the failed call is lost and
   the following one opens a new connection. */
static long socket_exchange(const uint8_t* request, uint8_t* reply, size_t capacity)
{
    if (conn < 0 && connect_socket() != 0)
        return -1;
    /* After a half-finished exchange a late reply could still arrive and be taken for the answer
       to the next request, so the connection is given up. */
    if (send_all(request, SMC_PARAM_SIZE) != 0 || receive_all(reply, SMC_PARAM_SIZE) != 0) {
        close_connection();
        return -1;
    }
    size_t length = SMC_PARAM_SIZE;
    smc_param header;
    memcpy(&header, reply, sizeof header);
    /* An accepted service list is the one reply with a tail: data32 name records after the block.
       The count is checked against the buffer before any of them is read. */
    if (request[offsetof(smc_param, command)] == SMC_CMD_HID_LIST && header.result == 0) {
        if (header.data32 > SMC_HID_MAX_SERVICES ||
            SMC_PARAM_SIZE + (size_t)header.data32 * SMC_HID_NAME_RECORD > capacity) {
            /* The stream can no longer be trusted to be in step. */
            close_connection();
            return -1;
        }
        size_t extra = (size_t)header.data32 * SMC_HID_NAME_RECORD;
        if (receive_all(reply + SMC_PARAM_SIZE, extra) != 0) {
            close_connection();
            return -1;
        }
        length += extra;
    }
    return (long)length;
}

/* NULL goes back to the socket. Key information and services learned from the previous device are
   forgotten, while the wanted-name filter stays. */
void smc_set_transport(smc_transport_fn transport, void* context)
{
    close_connection();
    transport_hook = transport;
    transport_context = context;
    memset(keyinfo_cache, 0, sizeof keyinfo_cache);
    hid_service_count = 0;
    hid_have_list = 0;
    hid_ticks = 0;
}

/* One exchange; returns the reply length or CALL_UNREACHABLE. */
static long exchange(const smc_param* input, size_t capacity)
{
    uint8_t request[SMC_PARAM_SIZE];
    memcpy(request, input, SMC_PARAM_SIZE);
    long length = transport_hook != NULL ? transport_hook(transport_context, request, reply_buffer, capacity)
                                         : socket_exchange(request, reply_buffer, capacity);
    /* A reply shorter than a block counts as none, since the rest of reply_buffer would still hold
       bytes from an earlier exchange. The check covers installed transports too. */
    if (length < SMC_PARAM_SIZE || (size_t)length > capacity)
        return CALL_UNREACHABLE;
    return length;
}

/* For commands answered by a single block. The output is filled on a refusal as well, but left
   untouched when the device is unreachable. */
static int smc_call(const smc_param* input, smc_param* output)
{
    if (exchange(input, SMC_PARAM_SIZE) < 0)
        return CALL_UNREACHABLE;
    memcpy(output, reply_buffer, SMC_PARAM_SIZE);
    return output->result == 0 ? CALL_OK : CALL_REFUSED;
}

int smc_open(void)
{
    /* Opening early is optional, as socket_exchange connects by itself when it has to. */
    if (transport_hook != NULL || conn >= 0)
        return 0;
    return connect_socket();
}

/* ---- Key information ---- */

static int ask_key_info(uint32_t key, smc_keyinfo* info)
{
    /* Always goes to the device, past the cache; info is written only on CALL_OK. */
    smc_param input;
    smc_param output;
    memset(&input, 0, sizeof input);
    input.key = key;
    input.command = SMC_CMD_KEY_INFO;
    int outcome = smc_call(&input, &output);
    if (outcome == CALL_OK) {
        info->data_size = output.info_size;
        info->data_type = output.info_type;
        info->attributes = output.info_attributes;
    }
    return outcome;
}

/* Answers from the cache where it can and asks the device otherwise, remembering both existing and
   refused keys. */
static int smc_key_info(uint32_t key, smc_keyinfo* info)
{
    /* The mask stands in for a modulo, which holds only while the cache size is a power of two. */
    uint32_t slot = (key * 433u) & (SMC_KEYINFO_CACHE_SIZE - 1);
    for (int probe = 0; probe < 16; ++probe) {
        keyinfo_entry* entry = &keyinfo_cache[slot];
        /* Single entries are never removed, so an empty slot proves the key is not stored further
           along, and it is also the place to store it. */
        if (entry->state == STATE_EMPTY) {
            int outcome = ask_key_info(key, info);
            if (outcome == CALL_OK) {
                entry->key = key;
                entry->state = STATE_KNOWN;
                entry->info = *info;
                return 0;
            }
            /* Only the device's own refusal says the key does not exist; an unreachable device
             * says nothing about the key and must be asked again next time. */
            if (outcome == CALL_REFUSED) {
                entry->key = key;
                entry->state = STATE_MISSING;
            }
            return -1;
        }
        if (entry->key == key) {
            if (entry->state == STATE_MISSING)
                return -1;
            *info = entry->info;
            return 0;
        }
        slot = (slot + 1) & (SMC_KEYINFO_CACHE_SIZE - 1);
    }
    /* Sixteen slots in a row belong to other keys: this one still works, but is asked for anew
       each time. */
    return ask_key_info(key, info) == CALL_OK ? 0 : -1;
}

/* ---- Reads ---- */

int smc_read(const char* key, smc_value* value)
{
    if (value == NULL)
        return -1;
    /* Cleared before anything can fail, so a caller that ignores the return code sees zeros rather
       than old data. */
    memset(value, 0, sizeof *value);
    if (key == NULL)
        return -1;
    uint32_t code = smc_key_code(key);
    smc_keyinfo info;
    if (smc_key_info(code, &info) != 0)
        return -1;
    /* The size is the device's word and sets the length of the memcpy into value->data below. */
    if (info.data_size > SMC_MAX_DATA)
        return -1;

    smc_param input;
    smc_param output;
    memset(&input, 0, sizeof input);
    input.key = code;
    input.info_size = info.data_size;
    input.command = SMC_CMD_READ_KEY;
    if (smc_call(&input, &output) != CALL_OK)
        return -1;

    for (int i = 0; i < 4 && key[i] != '\0'; ++i)
        value->key[i] = key[i];
    code_to_text(info.data_type, value->type);
    value->size = info.data_size;
    /* Bytes past the size remain zero from the memset; smc_decode reads some formats by their
       fixed width without looking at the size. */
    memcpy(value->data, output.data, info.data_size);
    return 0;
}

static unsigned be16(const uint8_t* bytes)
{
    return ((unsigned)bytes[0] << 8) | bytes[1];
}

/* Undoes two's complement by arithmetic: 0xFF80 is 65408, minus 65536 gives -128, which as "sp78"
   is -0.5. */
static int16_t signed16(const uint8_t* bytes)
{
    unsigned raw = be16(bytes);
    return (int16_t)(raw >= 0x8000u ? (int)raw - 0x10000 : (int)raw);
}

/* Converts by the type name. The result is NaN with *decoded at 0 for a missing value or a type
   not handled here, so the flag tells these apart from a float that itself holds NaN. */
double smc_decode(const smc_value* value, int* decoded)
{
    int ignored;
    if (decoded == NULL)
        decoded = &ignored;
    *decoded = 1;
    if (value == NULL) {
        *decoded = 0;
        return NAN;
    }
    const char* type = value->type;
    const uint8_t* d = value->data;
    if (strcmp(type, "flt ") == 0 && value->size == 4) {
        float number;
        /* Floats are taken in the host's byte order, unlike the integer and fixed-point types
           around them, which are big-endian. */
        memcpy(&number, d, sizeof number);
        return (double)number;
    }
    /* Fixed-point types divide by two to the number of fraction bits: 0x1F40 is 8000, and with two
       such bits that is 2000.0. */
    if (strcmp(type, "fpe2") == 0)
        return be16(d) / 4.0;
    if (strcmp(type, "fp88") == 0)
        return be16(d) / 256.0;
    if (strcmp(type, "sp78") == 0)
        return signed16(d) / 256.0;
    if (strcmp(type, "sp87") == 0)
        return signed16(d) / 128.0;
    if (strcmp(type, "ui8 ") == 0)
        return (double)d[0];
    if (strcmp(type, "si8 ") == 0)
        return (double)(int8_t)(d[0] >= 0x80 ? (int)d[0] - 0x100 : (int)d[0]);
    if (strcmp(type, "ui16") == 0)
        return (double)be16(d);
    if (strcmp(type, "si16") == 0)
        return (double)signed16(d);
    if (strcmp(type, "ui32") == 0)
        return (double)(((uint32_t)d[0] << 24) | ((uint32_t)d[1] << 16) | ((uint32_t)d[2] << 8) | d[3]);
    /* Stored lowest byte first, so the loop starts from the last one, with 16 fraction bits: 00 80
       2A and five zero bytes give 0x2A8000, which is 42.5. */
    if (strcmp(type, "ioft") == 0 && value->size == 8) {
        uint64_t raw = 0;
        for (int i = 7; i >= 0; --i)
            raw = (raw << 8) | d[i];
        return (double)raw / 65536.0;
    }
    *decoded = 0;
    return NAN;
}

/* NaN covers a failed read and an unknown type alike, so callers need a single isnan check. */
double smc_read_number(const char* key)
{
    smc_value value;
    if (smc_read(key, &value) != 0)
        return NAN;
    int decoded = 0;
    double number = smc_decode(&value, &decoded);
    return decoded ? number : NAN;
}

/* Goes past the cache on purpose, since a remembered key would answer without any contact. A
   refusal still counts as an answer. */
int smc_device_answers(void)
{
    smc_keyinfo info;
    return ask_key_info(smc_key_code("#KEY"), &info) != CALL_UNREACHABLE;
}

/* Takes the four bytes as big-endian whatever type is reported. A failed read gives 0, which looks
   the same as a device without keys. */
uint32_t smc_key_count(void)
{
    smc_value value;
    if (smc_read("#KEY", &value) != 0)
        return 0;
    return ((uint32_t)value.data[0] << 24) | ((uint32_t)value.data[1] << 16) | ((uint32_t)value.data[2] << 8) |
           value.data[3];
}

/* The name is written only on success, always with its terminator in the fifth byte. */
int smc_key_at(uint32_t index, char name[5])
{
    if (name == NULL)
        return -1;
    smc_param input;
    smc_param output;
    memset(&input, 0, sizeof input);
    input.command = SMC_CMD_KEY_AT_INDEX;
    input.data32 = index;
    if (smc_call(&input, &output) != CALL_OK)
        return -1;
    code_to_text(output.key, name);
    return 0;
}

/* ---- Writes ---- */

int smc_write(const char* key, const uint8_t* bytes, uint32_t length)
{
    if (key == NULL || (bytes == NULL && length > 0))
        return -1;
    uint32_t code = smc_key_code(key);
    smc_keyinfo info;
    if (smc_key_info(code, &info) != 0)
        return -1;
    /* The length must match the key's size exactly; nothing is padded or cut to fit. */
    if (length > SMC_MAX_DATA || length != info.data_size)
        return -1;
    smc_param input;
    smc_param output;
    memset(&input, 0, sizeof input);
    input.key = code;
    input.info_size = length;
    input.command = SMC_CMD_WRITE_KEY;
    if (length > 0)
        memcpy(input.data, bytes, length);
    return smc_call(&input, &output) == CALL_OK ? 0 : -1;
}

/* Truncates toward zero and clamps; NaN gives 0. */
static int32_t to_int32(double number)
{
    if (isnan(number))
        return 0;
    /* Both limits are tested before the cast, because converting an out-of-range double to an
       integer is undefined in C. */
    if (number >= 2147483647.0)
        return INT32_MAX;
    if (number <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)number;
}

/* Negative numbers become 0 here instead of wrapping round to huge values. */
static uint32_t to_uint32(double number)
{
    if (isnan(number) || number <= 0.0)
        return 0;
    if (number >= 4294967295.0)
        return UINT32_MAX;
    return (uint32_t)number;
}

/* Reads the key first to learn its type and size, then encodes the number to match. Returns -1
   when the read or write fails and -2 for a type without an encoder, which includes some that
   smc_decode can read, such as "sp78". */
int smc_write_number(const char* key, double number)
{
    smc_value value;
    if (smc_read(key, &value) != 0)
        return -1;
    uint8_t buffer[SMC_MAX_DATA];
    memset(buffer, 0, sizeof buffer);
    const char* type = value.type;
    if (strcmp(type, "flt ") == 0 && value.size == 4) {
        float single = (float)number;
        memcpy(buffer, &single, sizeof single);
    } else if (strcmp(type, "fpe2") == 0) {
        /* Quarter steps: 2000.5 times 4 is 8002, or 0x1F42, sent as 1F then 42. Finer fractions
           are cut toward zero. */
        uint32_t raw = (uint32_t)to_int32(number * 4.0);
        buffer[0] = (uint8_t)((raw >> 8) & 0xFF);
        buffer[1] = (uint8_t)(raw & 0xFF);
    } else if (strcmp(type, "ui8 ") == 0 || strcmp(type, "si8 ") == 0) {
        /* The low byte serves both signs: -1 becomes 0xFF, which smc_decode reads back as -1 for
           "si8 ". */
        buffer[0] = (uint8_t)((uint32_t)to_int32(number) & 0xFF);
    } else if (strcmp(type, "ui16") == 0) {
        uint32_t raw = (uint32_t)to_int32(number);
        buffer[0] = (uint8_t)((raw >> 8) & 0xFF);
        buffer[1] = (uint8_t)(raw & 0xFF);
    } else if (strcmp(type, "ui32") == 0) {
        /* to_int32 would clamp everything above 2147483647, the upper half of this type's range. */
        uint32_t raw = to_uint32(number);
        buffer[0] = (uint8_t)(raw >> 24);
        buffer[1] = (uint8_t)((raw >> 16) & 0xFF);
        buffer[2] = (uint8_t)((raw >> 8) & 0xFF);
        buffer[3] = (uint8_t)(raw & 0xFF);
    } else {
        return -2;
    }
    return smc_write(key, buffer, value.size);
}

/* ---- HID temperatures ---- */

void hid_set_wanted(const char* names)
{
    /* Replaces the filter with a private copy, so the caller keeps ownership of its string. */
    free(hid_wanted);
    hid_wanted = NULL;
    hid_wanted_length = 0;
    hid_have_filter = 0;
    if (names != NULL && names[0] != '\0') {
        size_t length = strlen(names);
        hid_wanted = malloc(length + 1);
        /* If the copy cannot be allocated, no filter is in force and every service passes. */
        if (hid_wanted != NULL) {
            memcpy(hid_wanted, names, length + 1);
            for (size_t i = 0; i < length; ++i)
                if (hid_wanted[i] == '\n')
                    hid_wanted[i] = '\0';
            hid_wanted_length = length;
            hid_have_filter = 1;
        }
    }
    /* Makes the next hid_temperatures call rebuild the list, as the current one was chosen with
       the old filter. */
    hid_ticks = 0;
    hid_have_list = 0;
}

/* Steps through the NUL-separated names, matching whole names only. "a", NUL, "b" has length 3:
   pieces start at 0 and 2, and the next start, 4, ends the search. */
static int hid_filter_contains(const char* name)
{
    if (!hid_have_filter)
        return 1;
    size_t start = 0;
    while (start <= hid_wanted_length) {
        const char* piece = hid_wanted + start;
        size_t piece_length = strlen(piece);
        if (strcmp(piece, name) == 0)
            return 1;
        start += piece_length + 1;
    }
    return 0;
}

static void hid_rebuild(void)
{
    hid_service_count = 0;
    /* Set before the outcome is known: a refused or malformed list counts as an empty one until
       the next scheduled rebuild. */
    hid_have_list = 1;
    smc_param input;
    memset(&input, 0, sizeof input);
    input.command = SMC_CMD_HID_LIST;
    long length = exchange(&input, sizeof reply_buffer);
    if (length < 0) {
        /* An unreachable device is tried again at the next call, not after 300 of them. */
        hid_have_list = 0;
        return;
    }
    smc_param header;
    memcpy(&header, reply_buffer, sizeof header);
    /* The length is checked here too, because an installed transport may return fewer records than
       its header announces. */
    if (header.result != 0 || header.data32 > SMC_HID_MAX_SERVICES ||
        (size_t)length < SMC_PARAM_SIZE + (size_t)header.data32 * SMC_HID_NAME_RECORD)
        return;
    for (uint32_t i = 0; i < header.data32; ++i) {
        char name[SMC_HID_NAME_RECORD + 1];
        memcpy(name, reply_buffer + SMC_PARAM_SIZE + (size_t)i * SMC_HID_NAME_RECORD, SMC_HID_NAME_RECORD);
        name[SMC_HID_NAME_RECORD] = '\0';
        if (name[0] == '\0' || !hid_filter_contains(name))
            continue;
        /* Keeps the index on the device, not the position after filtering: if services 2 and 5
           pass, slots 0 and 1 hold 2 and 5, and the reads must ask for those. */
        hid_service_index[hid_service_count] = i;
        memcpy(hid_names[hid_service_count], name, sizeof name);
        ++hid_service_count;
    }
}

/* Fills matching entries of both arrays, up to capacity, and returns how many; entries beyond that
   are not written. */
int hid_temperatures(char* names, double* values, int capacity)
{
    unsigned tick = hid_ticks;
    hid_ticks = (hid_ticks + 1) % HID_REBUILD_PERIOD;
    /* The count is 0 on the first call and on every 300th after it, so services that come or go
       are noticed in time. */
    if (tick == 0 || !hid_have_list)
        hid_rebuild();
    /* Tested after the rebuild, so a call without buffers still advances the count and refreshes
       the list. */
    if (names == NULL || values == NULL || capacity < 1 || hid_service_count == 0)
        return 0;

    int filled = 0;
    for (int i = 0; i < hid_service_count && filled < capacity; ++i) {
        smc_param input;
        smc_param output;
        memset(&input, 0, sizeof input);
        input.command = SMC_CMD_HID_READ;
        input.data32 = hid_service_index[i];
        /* A service that fails is skipped and leaves no gap, so a position in the output says
           nothing about the service's place in the list. */
        if (smc_call(&input, &output) != CALL_OK)
            continue;
        size_t name_length = strlen(hid_names[i]);
        if (name_length >= SMC_HID_NAME_SLOT)
            continue;
        double temperature;
        /* The first eight data bytes are a double in host byte order. No range is applied here;
           SMC::hidTemperatures drops implausible values. */
        memcpy(&temperature, output.data, sizeof temperature);
        memcpy(names + (size_t)filled * SMC_HID_NAME_SLOT, hid_names[i], name_length + 1);
        values[filled] = temperature;
        ++filled;
    }
    return filled;
}
