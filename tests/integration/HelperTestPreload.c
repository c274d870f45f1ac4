/* A library a user slips into a trusted client with LD_PRELOAD: merely being mapped must cost the
 * client its trust, whatever the library would go on to do. */
int helper_test_preload_marker(void)
{
    return 1;
}
