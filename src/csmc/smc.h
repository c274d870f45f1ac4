#ifndef TAVELIN_CSMC_SMC_H
#define TAVELIN_CSMC_SMC_H

/*
 * The System Management Controller and HID temperature layer.
 *
 * Every hardware read and fan write goes through these functions. They talk to one SMC device: by
 * default the `smcsim` process over the Unix stream socket named by the environment variable
 * TAVELIN_SMC_DEVICE (SMC_DEFAULT_DEVICE_PATH when unset or empty, read again at every connect),
 * or, in tests, whatever transport smc_set_transport() installs.
 *
 * Return codes: 0 success, -1 failure, -2 unsupported data type (smc_write_number only).
 * Numeric reads give NaN on failure. Nothing here logs, throws or allocates per call.
 *
 * The module keeps process-wide state (the device connection, the key-information cache, the HID
 * service list) without a lock: every caller in one process must serialise its calls.
 *
 * Wire forms (all integers in host byte order, which is little-endian on every supported host):
 *
 *   Every request is one 80-byte smc_param block. Every reply starts with one 80-byte smc_param
 *   block whose `result` is 0 when the device did what was asked and nonzero when it refused.
 *
 *   command 5  read key          in: key, info_size = the key's size   out: data[0..size)
 *   command 6  write key         in: key, info_size = length, data     out: result only
 *   command 8  key at index      in: data32 = index                    out: key
 *   command 9  key information   in: key                               out: info_size, info_type,
 *                                                                           info_attributes
 *   command SMC_CMD_HID_LIST     list the HID temperature services. out: data32 = N (at most
 *                                SMC_HID_MAX_SERVICES), then N records of SMC_HID_NAME_RECORD
 *                                bytes follow the block, each a NUL-padded UTF-8 product name.
 *                                A service's index is its position in this list.
 *   command SMC_CMD_HID_READ     in: data32 = service index. out: data[0..8) = the temperature
 *                                in °C as a host-order double; a nonzero result means the
 *                                service has no temperature event now.
 *
 *   command SMC_CMD_CONTROL      the device's own control requests (faults, thermal pressure),
 *                                described in smcsim/SmcDevice.h; this layer never sends them.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMC_DEFAULT_DEVICE_PATH "/run/tavelin/smcsim.sock"
#define SMC_DEVICE_ENV "TAVELIN_SMC_DEVICE"

#define SMC_CMD_READ_KEY 5
#define SMC_CMD_WRITE_KEY 6
#define SMC_CMD_KEY_AT_INDEX 8
#define SMC_CMD_KEY_INFO 9
#define SMC_CMD_HID_LIST 0xE0
#define SMC_CMD_HID_READ 0xE1
#define SMC_CMD_CONTROL 0xF0

/* The device's thermal pressure, a key of the simulator's own: "ui8 ", 0 nominal, 1 fair,
 * 2 serious, 3 critical. Absent on a device without pressure: treat as nominal. */
#define SMC_THERMAL_PRESSURE_KEY "XTPL"

#define SMC_PARAM_SIZE 80
#define SMC_MAX_DATA 32
#define SMC_HID_NAME_RECORD 128
#define SMC_HID_MAX_SERVICES 256
#define SMC_HID_NAME_SLOT 64
#define SMC_KEYINFO_CACHE_SIZE 2048

/* The 80-byte parameter block of one SMC call; unnamed bytes travel as zero. */
typedef struct smc_param
{
    uint32_t key;               /* bytes 0-3: four-character code, first character most significant */
    uint8_t unused[24];         /* bytes 4-27 */
    uint32_t info_size;         /* bytes 28-31: data size of a read or write; output of command 9 */
    uint32_t info_type;         /* bytes 32-35: output of command 9, four-character code */
    uint8_t info_attributes;    /* byte 36: output of command 9, not interpreted */
    uint8_t padding1[3];        /* bytes 37-39 */
    uint8_t result;             /* byte 40: nonzero when the device refused */
    uint8_t status;             /* byte 41 */
    uint8_t command;            /* byte 42 */
    uint8_t padding2;           /* byte 43 */
    uint32_t data32;            /* bytes 44-47: index for command 8 and the HID read */
    uint8_t data[SMC_MAX_DATA]; /* bytes 48-79 */
} smc_param;

typedef struct smc_keyinfo
{
    uint32_t data_size;
    uint32_t data_type;
    uint8_t attributes;
} smc_keyinfo;

/* One read's result; key and type are four characters and a NUL, data holds `size` bytes. */
typedef struct smc_value
{
    char key[5];
    char type[5];
    uint32_t size;
    uint8_t data[SMC_MAX_DATA];
} smc_value;

/*
 * Carries one request to the device and receives its whole reply. `request` is SMC_PARAM_SIZE
 * bytes; the reply (block plus any records that follow it) is written to `reply`, at most
 * `reply_capacity` bytes. Returns the reply's length, or -1 when the device cannot be reached.
 * Must not throw.
 */
typedef long (*smc_transport_fn)(void* context, const uint8_t* request, uint8_t* reply, size_t reply_capacity);

/*
 * Replaces the socket transport (NULL restores it). Switching the device forgets everything
 * learned from the previous one: the connection, the key-information cache and the HID list.
 */
void smc_set_transport(smc_transport_fn transport, void* context);

/* Four-character code of a name: the first four bytes, a NUL or a shorter name counting as blanks. */
uint32_t smc_key_code(const char* name);

int smc_open(void);
int smc_read(const char* key, smc_value* value);
double smc_decode(const smc_value* value, int* decoded);
double smc_read_number(const char* key);
uint32_t smc_key_count(void);
int smc_key_at(uint32_t index, char name[5]);
/* 1 when the device answers a request now (a refusal is an answer), 0 when it cannot be reached.
 * Asks the device every time; the key cache is neither used nor changed. */
int smc_device_answers(void);

int smc_write(const char* key, const uint8_t* bytes, uint32_t length);
int smc_write_number(const char* key, double number);

void hid_set_wanted(const char* names);
int hid_temperatures(char* names, double* values, int capacity);

#ifdef __cplusplus
}
#endif

#endif
