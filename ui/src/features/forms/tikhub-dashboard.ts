// Where a user creates a TikHub API key. The native side names the same host
// in its TikHub error messages.
export const tikhubDashboardHost = "user.tikhub.io";
export const tikhubKeyPage = `https://${tikhubDashboardHost}/dashboard/ai`;
